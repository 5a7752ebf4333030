#pragma once

#include "boxes/ErrorBoxes.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <exception>

// The window would show its errors in a box; in a benchmark they fail it instead.
class FailingBoxes : public ErrorBoxes {
public:
    void showError(const QString& message) override { m_error = message; }
    void showFatal(const QString&, const QString& message) override { m_error = message; }
    void throwIfShown();

private:
    QString m_error;
};

// A failure ends this benchmark with its message instead of the whole run.
template <class Body>
void guarded(benchmark::State& state, Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The window as the user has it with extras on, its list loaded and its answers read; errors
// fail the benchmark.
#pragma once

#include "app/AppSeams.h"
#include "app/Unit1.h"
#include "db/Clock.h"
#include "db/ConnectionCheck.h"
#include "Failures.h"
#include "InTurns.h"

#include <QTemporaryDir>
#include <memory>

class TestCluster;

class ExtrasWindow {
public:
    explicit ExtrasWindow(const TestCluster& cluster);
    ~ExtrasWindow();

    // One step down the list through to the events left handled (the pane's reload and the
    // window's paint); back to the top at the end.
    Cost move();
    // Reads every answer again, from the start through to the read's digest handled in the
    // window's thread, as the user waits for it.
    void readAnswers();
    // Until no read is under way, its thread ended.
    void waitForReadsEnd();

    std::unique_ptr<TForm1> form;

private:
    FailingBoxes m_boxes;
    QTemporaryDir m_logFolder;
    SystemClock m_clock;
    ConnectionCheck m_check;
    AppSeams m_seams;
};

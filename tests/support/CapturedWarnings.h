// Qt's warnings collected while it lives, instead of printed on standard error.
#pragma once

#include <QStringList>
#include <QtGlobal>

class CapturedWarnings {
public:
    CapturedWarnings();
    ~CapturedWarnings();
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;

    QStringList lines;

private:
    QtMessageHandler m_previous;
};

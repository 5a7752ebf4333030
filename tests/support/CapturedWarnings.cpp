/*
 * While an object lives, Qt's messages go to collect, which keeps the warnings in its lines and
 * drops other types; destruction reinstates the previous handler.
 */
#include "CapturedWarnings.h"

namespace {

CapturedWarnings* current = nullptr;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (current && type == QtWarningMsg)
        current->lines << text;
}

} // namespace

CapturedWarnings::CapturedWarnings() : m_previous(qInstallMessageHandler(collect))
{
    current = this;
}

CapturedWarnings::~CapturedWarnings()
{
    current = nullptr;
    qInstallMessageHandler(m_previous);
}

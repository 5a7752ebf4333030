#include "ExtrasWindow.h"

#include "Events.h"

#include "answers/AnswerReader.h"
#include "settings/Settings.h"
#include "TestCluster.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <stdexcept>

ExtrasWindow::ExtrasWindow(const TestCluster& cluster)
    : m_check(m_clock, ConnectionLog(m_logFolder.path(), QStringLiteral("bench.log"))),
      m_seams{m_boxes, m_check, defaultMemoCapacity, &m_clock}
{
    ViewSettings view;
    view.Extras = true;
    form = std::make_unique<TForm1>(cluster.settings(), m_seams, view);
    form->show();
    form->onTick();
    form->Timer1.stop(); // the list stays loaded; a tick would only add noise
    QApplication::processEvents();
    m_boxes.throwIfShown();
    // The read the open started would otherwise run under the next benchmarks.
    waitForReadsEnd();
    if (!form->responseAdditions->answerReader()->digest())
        throw std::runtime_error("the answers were not read");
}

ExtrasWindow::~ExtrasWindow() = default;

Cost ExtrasWindow::move()
{
    TDBGrid& list = form->DBGrid1;
    const Cost cost = costOf([&] {
        list.moveCurrentRow(list.currentIndex().row() + 1 < list.model()->rowCount() ? 1 : -list.currentIndex().row());
        drainEvents();
    });
    m_boxes.throwIfShown();
    return cost;
}

void ExtrasWindow::waitForReadsEnd()
{
    const answers::AnswerReader& reader = *form->responseAdditions->answerReader();
    while (reader.reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_boxes.throwIfShown();
}

void ExtrasWindow::readAnswers()
{
    answers::AnswerReader& reader = *form->responseAdditions->answerReader();
    // The last read's thread may still be ending once its digest is in the window.
    waitForReadsEnd();
    QEventLoop loop;
    // After the window's own handler of the same signal, which applies the outcomes.
    const QMetaObject::Connection ended
        = QObject::connect(&reader, &answers::AnswerReader::digestChanged, &loop, &QEventLoop::quit);
    reader.start();
    loop.exec();
    QObject::disconnect(ended);
    m_boxes.throwIfShown();
    if (!reader.digest() || reader.digest()->answerCount() == 0)
        throw std::runtime_error("the answers were not read");
}

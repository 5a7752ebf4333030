/*
 * Switches tab 1 between the raw answer pane and its decoded view, and turns the list's outcome
 * marks on and off. The menu actions, the F4 key and the settings at start all go through
 * showDecoded and showMarks, which keep the flag, the action's check and the controls in step. The
 * decoded view is a member and also a child widget of the page, so this object has to be destroyed
 * before the page.
 */
#include "ResponseAdditions.h"

#include "Clock.h"
#include "TDBGrid.h"
#include "TDBMemo.h"
#include "TTabSheet.h"
#include "TZQuery.h"

namespace nav {

std::unique_ptr<ResponseAdditions> ResponseAdditions::forSettings(const Tab& tab, const ViewSettings& view,
                                                                  const Clock* clock)
{
    if (!view.Extras && !view.DecodedResponse && !view.StatusMarks)
        return nullptr;
    return std::make_unique<ResponseAdditions>(tab, view, clock);
}

namespace {

const Clock& clockOr(const Clock* clock)
{
    // A static lives to the program's end, so the reference StatusMarks keeps to it stays valid.
    static const SystemClock system;
    return clock ? *clock : system;
}

} // namespace

ResponseAdditions::ResponseAdditions(const Tab& tab, const ViewSettings& view, const Clock* clock)
    : m_tab(tab), m_decodedView(&tab.page), m_marks(tab.submissions, clockOr(clock), view.PendingMinutes)
{
    // Hidden at once, since a child made before its page is shown would appear along with it.
    m_decodedView.hide();
    if (view.Extras) {
        // One action for the key and both panes' menus: F4 anywhere on tab 1, list or pane.
        m_decodedAction = std::make_unique<QAction>(QStringLiteral(u"Értelmezett nézet"));
        m_decodedAction->setCheckable(true);
        m_decodedAction->setShortcut(Qt::Key_F4);
        m_decodedAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Connected to triggered, not toggled: the setChecked in showDecoded does not emit it, so
        // the call does not come back here.
        QObject::connect(m_decodedAction.get(), &QAction::triggered, [this](bool on) { showDecoded(on); });
        m_tab.page.addAction(m_decodedAction.get());
        m_tab.pane.addAction(m_decodedAction.get());
        m_decodedView.addAction(m_decodedAction.get());

        m_marksAction = std::make_unique<QAction>(QStringLiteral(u"Állapotjelölés"));
        m_marksAction->setCheckable(true);
        QObject::connect(m_marksAction.get(), &QAction::triggered, [this](bool on) { showMarks(on); });
        m_tab.list.addAction(m_marksAction.get());
    }
    // Comes after the actions are made, so that their checks start out matching the settings.
    showDecoded(view.DecodedResponse);
    showMarks(view.StatusMarks);
}

void ResponseAdditions::showDecoded(bool shown)
{
    m_decodedShown = shown;
    if (m_decodedAction)
        m_decodedAction->setChecked(shown);
    // The view reads the answer only while it is shown; the raw pane keeps its text meanwhile.
    QWidget& leaving = shown ? static_cast<QWidget&>(m_tab.pane) : m_decodedView;
    QWidget& coming = shown ? static_cast<QWidget&>(m_decodedView) : m_tab.pane;
    // While hidden the view follows nothing, so row moves cost no decoding.
    m_decodedView.follow(shown ? &m_tab.responses : nullptr,
                         shown ? &m_tab.responses.FieldByName("inv_stat_response") : nullptr);
    // Asked before the hide, which takes the focus away from the pane.
    const bool hadFocus = leaving.hasFocus();
    leaving.hide();
    m_tab.page.setControls(&m_tab.list, &m_tab.splitter, &coming, m_tab.page.topHeight());
    if (hadFocus)
        coming.setFocus(Qt::OtherFocusReason);
}

void ResponseAdditions::showMarks(bool shown)
{
    m_marksShown = shown;
    if (m_marksAction)
        m_marksAction->setChecked(shown);
    if (shown)
        m_tab.list.setRowMarks([this](QPainter& painter, const QRect& rect, int row) { m_marks.paint(painter, rect, row); });
    else
        m_tab.list.setRowMarks(nullptr);
}

} // namespace nav

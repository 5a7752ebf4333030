/*
 * Adds to a tabbed window a toolbar that follows the current tab, zooming of its texts, and a
 * state that is read from a file at the start and written when the object is destroyed. The
 * constructor connects everything first and calls restore() last. The vectors m_layouts, m_shown
 * and m_sortPending are indexed by tab and carry each list's layout over model resets: it is taken
 * just before a reset and applied again just after. The same path gives a list that opens late its
 * stored layout.
 */
#include "window/WindowExtras.h"

#include "controls/Metrics.h"
#include "controls/TDBGrid.h"
#include "controls/TDBMemo.h"
#include "controls/TTabSheet.h"
#include "navui/ResponseAdditions.h"
#include "window/ColumnLayout.h"
#include "window/PaneReading.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidgetAction>
#include <cmath>

namespace {

// In tenths of the normal size: from half of it at -5 to double at 10. The lower end must stay
// above -10, where zoomFactor() would be 0 and setZoom() would later divide by it.
const int zoomOutmost = -5;
const int zoomInmost = 10;

double zoomFactor(int steps) { return 1.0 + steps / 10.0; }

QFont zoomed(QFont font, int steps)
{
    // The font must have its size in pixels, as pixelSize() gives -1 for one set in points. A 13
    // pixel font at 3 steps is 16.9, rounded to 17.
    font.setPixelSize(qMax(4, int(std::lround(font.pixelSize() * zoomFactor(steps)))));
    return font;
}

// The view switches the window remembers, by their [View] keys.
struct Switch {
    const char* key;
    bool (nav::ResponseAdditions::*shown)() const;
    void (nav::ResponseAdditions::*show)(bool);
};
// Both restore() and state() walk this table, so a row added here is taken up by both.
const Switch switches[] = {
    {"DecodedResponse", &nav::ResponseAdditions::decodedShown, &nav::ResponseAdditions::showDecoded},
    {"StatusMarks", &nav::ResponseAdditions::marksShown, &nav::ResponseAdditions::showMarks},
    {"AnswerColumns", &nav::ResponseAdditions::answerColumnsShown, &nav::ResponseAdditions::showAnswerColumns},
};

// The keys a toolbar button's tooltip names.
void describe(QAction* action, const QString& what)
{
    if (!action)
        return;
    // Only the first of an action's shortcuts is named; without one the tooltip is the bare text.
    const QString key = action->shortcut().toString(QKeySequence::NativeText);
    action->setToolTip(key.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, key));
}

} // namespace

WindowExtras::WindowExtras(const Window& window, const ViewSettings& view, QString stateFile)
    : QObject(&window.form), m_window(window), m_stateFile(std::move(stateFile)),
      m_toolBar(new QToolBar(&window.form)), m_layouts(window.pages.size()), m_shown(window.pages.size()), m_sortPending(window.pages.size())
{
    // Neither the bar nor its buttons take the focus, so a click on them leaves the keyboard in
    // the list or pane.
    m_toolBar->setFocusPolicy(Qt::NoFocus);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setFloatable(false);
    m_toolBar->setMovable(false);
    QWidget* legend = makeLegend(view.PendingMinutes);
    m_legend = m_toolBar->addWidget(legend);
    m_legend->setToolTip(legend->toolTip());
    m_separator = new QAction(this);
    m_separator->setSeparator(true);

    for (const Tab& tab : m_window.pages) {
        describe(tab.tools.action("find"), QStringLiteral(u"Keresés a listában"));
        describe(tab.tools.action("refresh"), QStringLiteral(u"A lista újratöltése"));
        describe(tab.tools.action("exportCsv"), QStringLiteral(u"A látható sorok mentése CSV-fájlba"));
        describe(tab.tools.action("exportXlsx"), QStringLiteral(u"A látható sorok mentése Excel-munkafüzetbe"));
    }
    if (nav::ResponseAdditions* additions = m_window.additions) {
        describe(additions->decodedAction(), QStringLiteral(u"A válasz értelmezve vagy nyers XML-ként"));
        describe(additions->marksAction(), QStringLiteral(u"A lista sorainak jelölése az állapotuk színével"));
    }
    connect(&m_window.tabs, &QTabWidget::currentChanged, this, [this](int tab) { showToolsOf(tab); });
    // The signal tells only of later changes, so the tab shown now is set up here.
    showToolsOf(m_window.tabs.currentIndex());

    addZoomKeys();
    for (size_t i = 0; i < m_window.pages.size(); ++i) {
        followLayout(i);
        const Tab& tab = m_window.pages[i];
        // No pointer is kept, as the object becomes a child of the tab's tools. The decoded view
        // goes with the first tab alone.
        new PaneReading(tab.tools, tab.list, tab.pane, i == 0 && m_window.additions ? &m_window.additions->decodedView() : nullptr);
    }
    // Without a state file a default state takes the same way, and nothing is written at the end.
    restore(m_stateFile.isEmpty() ? WindowState() : readWindowState(m_stateFile), view);
}

WindowExtras::~WindowExtras()
{
    // The form, the pages and their lists must still be alive here, as state() reads them.
    if (!m_stateFile.isEmpty())
        writeWindowState(m_stateFile, state());
}

void WindowExtras::showToolsOf(int tab)
{
    // This takes the actions off the bar without deleting them, so the tabs' actions, the
    // separator and the legend can be added again later.
    m_toolBar->clear();
    // The index is -1 when there is no current tab; the bar then stays empty.
    if (tab < 0 || size_t(tab) >= m_window.pages.size())
        return;
    // The actions of the tab's own list and pane, not copies: their keys, checks and states are the same.
    ListTools& tools = m_window.pages[size_t(tab)].tools;
    m_toolBar->addAction(tools.action("find"));
    m_toolBar->addAction(tools.action("refresh"));
    const bool first = tab == 0 && m_window.additions;
    if (first) {
        m_toolBar->addAction(m_window.additions->decodedAction());
        m_toolBar->addAction(m_window.additions->marksAction());
    }
    m_toolBar->addActions({tools.action("exportCsv"), tools.action("exportXlsx")});
    if (first)
        m_toolBar->addActions({m_separator, m_legend});
    // The bar makes new buttons for the actions added, so their focus policy is set again at each
    // change of tab.
    for (QToolButton* button : m_toolBar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
}

QWidget* WindowExtras::makeLegend(int pendingMinutes)
{
    auto* button = new QToolButton(m_toolBar);
    button->setText(QStringLiteral(u"Jelmagyarázat"));
    button->setToolTip(QStringLiteral(u"Mit jelentenek a lista jelzőoszlopának színei"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::NoFocus);
    const struct {
        nav::RowMark mark;
        QString words;
    } rows[] = {
        {nav::RowMark::Done, QStringLiteral(u"Kész (DONE): a NAV feldolgozta a számlát")},
        {nav::RowMark::AlreadyReported,
         QStringLiteral(u"Már bejelentve: a számlát egy korábbi küldés már sikeresen bejelentette")},
        {nav::RowMark::Aborted, QStringLiteral(u"Kihagyva (ABORTED): a NAV elutasította a számlát")},
        {nav::RowMark::Pending,
         QStringLiteral(u"Feldolgozás alatt (RECEIVED, PROCESSING, SAVED): még nincs végleges válasz")},
        {nav::RowMark::PendingTooLong,
         QStringLiteral(u"Régóta feldolgozás alatt: több mint %1 perce lekérdezve").arg(pendingMinutes)},
        {nav::RowMark::None, QStringLiteral(u"Nincs szín: nincs vagy ismeretlen a küldő állapota")},
    };
    QString text = QStringLiteral("<p>A NAV tárolt válasza szerint; amíg az nincs beolvasva, vagy nem mond eredményt, "
                                  "a küldő állapota (invoice_status) szerint:</p><table cellspacing=\"4\">");
    for (const auto& row : rows) {
        // The row without a mark has no colour to show, so its cell keeps only the border.
        const QString colour = row.mark == nav::RowMark::None ? QStringLiteral("transparent")
                                                              : nav::markColor(row.mark).name();
        // Both values go into one arg() call, so a percent sign in the words is not taken for a
        // placeholder. The words are escaped because the label reads the text as HTML.
        text += QStringLiteral("<tr><td style=\"background-color:%1; border:1px solid gray\">&nbsp;&nbsp;&nbsp;&nbsp;</td>"
                               "<td>%2</td></tr>")
                    .arg(colour, row.words.toHtmlEscaped());
    }
    text += QStringLiteral("</table>");
    auto* menu = new QMenu(button);
    auto* label = new QLabel(text, menu);
    label->setObjectName(QStringLiteral("legendText"));
    label->setTextFormat(Qt::RichText);
    label->setContentsMargins(8, 4, 8, 4);
    // A menu takes actions, not widgets, so the label is wrapped in one, which then owns it.
    auto* inMenu = new QWidgetAction(menu);
    inMenu->setDefaultWidget(label);
    menu->addAction(inMenu);
    button->setMenu(menu);
    return button;
}

QRect WindowExtras::placeToolBar(const QRect& area)
{
    // The bar is placed by hand at its preferred height, and the caller gets the rest: of an area
    // 600 high with a bar of 30, the lower 570.
    const int height = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(area.left(), area.top(), area.width(), height);
    return area.adjusted(0, height, 0, 0);
}

QString WindowExtras::askSavePath(const SavePathQuestion& ask, QWidget* parent, const QString& fileName)
{
    const QString suggested = m_exportFolder.isEmpty() ? fileName : QDir(m_exportFolder).filePath(fileName);
    const QString path = ask(parent, suggested);
    // An empty path means that no file was chosen, and the folder of the last choice stays.
    if (!path.isEmpty())
        m_exportFolder = QFileInfo(path).absolutePath();
    return path;
}

void WindowExtras::addZoomKeys()
{
    const struct {
        const char* name;
        QList<QKeySequence> keys;
        int steps; // 0: back to the normal size
    } zooms[] = {
        {"zoomIn", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, 1},
        {"zoomOut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, -1},
        {"zoomNormal", {QKeySequence(Qt::CTRL | Qt::Key_0)}, 0},
    };
    for (const auto& zoom : zooms) {
        auto* action = new QAction(&m_window.form);
        action->setObjectName(QString::fromLatin1(zoom.name));
        action->setShortcuts(zoom.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // Copied for the lambda, since `zooms` is gone by the time the action is triggered.
        const int steps = zoom.steps;
        connect(action, &QAction::triggered, this, [this, steps] { setZoom(steps == 0 ? 0 : m_zoom + steps); });
        m_window.form.addAction(action);
    }
    for (QWidget* text : zoomedTexts()) {
        // Wheel events over a scroll area arrive at its viewport, so the filter has to sit there.
        auto* area = qobject_cast<QAbstractScrollArea*>(text);
        (area ? area->viewport() : text)->installEventFilter(this);
    }
}

std::vector<QWidget*> WindowExtras::zoomedTexts() const
{
    std::vector<QWidget*> texts;
    for (const Tab& tab : m_window.pages) {
        texts.push_back(&tab.list);
        texts.push_back(&tab.pane);
    }
    if (m_window.additions)
        texts.push_back(&m_window.additions->decodedView());
    return texts;
}

void WindowExtras::setZoom(int steps)
{
    steps = qBound(zoomOutmost, steps, zoomInmost);
    if (steps == m_zoom)
        return;
    // The present widths already hold the old zoom, so they are scaled by the ratio of the two
    // factors: from 2 steps to 5 it is 1.5 / 1.2 = 1.25, and a column of 100 pixels becomes 125.
    const double widths = zoomFactor(steps) / zoomFactor(m_zoom);
    m_zoom = steps;
    // Each font is made from the normal one, not from the last zoomed one, so rounding does not
    // add up.
    for (QWidget* text : zoomedTexts())
        text->setFont(zoomed(metrics::cellFont(), m_zoom));
    for (const Tab& tab : m_window.pages) {
        tab.list.horizontalHeader()->setFont(zoomed(metrics::windowFont(), m_zoom));
        scaleWidths(tab.list, widths);
    }
}

bool WindowExtras::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Fine wheels and touchpads send less than a notch of 120 at a time, so the rest is
            // kept: three events of 50 make 150, which is one notch with 30 left over. Division
            // rounds toward zero, so turning back works the same way.
            m_wheelRest += wheel->angleDelta().y();
            const int notches = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
            m_wheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
            setZoom(m_zoom + notches);
            // Kept from the view even when no full notch has come together, so that the text does
            // not scroll while Ctrl is held.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowExtras::followLayout(size_t tab)
{
    // A reload lays the columns out afresh: they come back as they were before it.
    TDBGrid& list = m_window.pages[tab].list;
    QueryTableModel& model = list.tableModel();
    // The query has closed by then; its columns are still shown.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this, tab, &list] {
        // A list that was not open has no columns worth reading; taking its layout would overwrite
        // the one restored from the state file before its first open.
        if (m_shown[tab])
            m_layouts[tab] = layoutOf(list);
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [this, tab] { layOutAgain(tab); });
}

void WindowExtras::layOutAgain(size_t tab)
{
    TDBGrid& list = m_window.pages[tab].list;
    // Noted at each reset for the next one and for state(). On a closed list the rest does
    // nothing, and a pending sort goes on waiting.
    m_shown[tab] = list.tableModel().isOpen();
    applyLayout(list, m_layouts[tab]);
    const int sorted = sortColumnOf(list, m_layouts[tab]);
    // The stored sort is asked for once, at the first open that has its column; later resets bring
    // back only widths and order from here.
    if (m_sortPending[tab] && sorted >= 0) {
        // Cleared before the call, so that a reset caused by sorting would not ask for it again.
        m_sortPending[tab] = false;
        m_window.pages[tab].tools.sortBy(sorted, m_layouts[tab].descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void WindowExtras::restore(const WindowState& state, const ViewSettings& view)
{
    if (!state.geometry.isEmpty())
        m_window.form.restoreGeometry(state.geometry);
    // The state may hold fewer or more tabs than the window, so both counts bound the loop.
    for (size_t i = 0; i < m_window.pages.size() && i < state.listHeights.size(); ++i)
        m_window.pages[i].page.setTopHeight(state.listHeights[i]);
    if (m_window.additions) {
        for (const Switch& s : switches) {
            const QString key = QLatin1String(s.key);
            // A switch named in view.given keeps its setting over the remembered one.
            if (state.switches.contains(key) && !view.given.contains(key))
                (m_window.additions->*s.show)(state.switches.value(key));
        }
    }
    // Before the layouts, because the stored widths were taken at this zoom: set afterwards, it
    // would scale them a second time.
    setZoom(state.zoom);
    m_exportFolder = state.exportFolder;
    for (size_t i = 0; i < m_window.pages.size() && i < state.lists.size(); ++i) {
        m_layouts[i] = state.lists[i];
        m_sortPending[i] = !m_layouts[i].sortColumn.isEmpty();
        // A list already open takes its layout now; one still closed, at its open.
        layOutAgain(i);
    }
}

WindowState WindowExtras::state() const
{
    WindowState state;
    state.geometry = m_window.form.saveGeometry();
    for (size_t i = 0; i < m_window.pages.size(); ++i) {
        const Tab& tab = m_window.pages[i];
        state.listHeights.push_back(tab.page.topHeight());
        // A list that is not open gives back the layout it was waiting to apply, so a run in which
        // a tab never opened does not lose it.
        state.lists.push_back(m_shown[i] ? layoutOf(tab.list) : m_layouts[i]);
    }
    if (m_window.additions) {
        for (const Switch& s : switches)
            state.switches.insert(QLatin1String(s.key), (m_window.additions->*s.shown)());
    }
    state.zoom = m_zoom;
    state.exportFolder = m_exportFolder;
    return state;
}

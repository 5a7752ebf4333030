/*
 * Gives a list's grid its find bar, reloading, copying, exporting and context menu. User input
 * comes in through page actions, grid actions and filtered events, while the table model's signals
 * drive the load time and the counts shown in the bar. F5 and the timer end in the same refresh().
 * Reloads and exports share the m_working flag, which keeps one from starting inside the other.
 * Without extras the constructor stops early, so the bar stays null and no actions or event
 * filters are set up.
 */
#include "lists/ListTools.h"

#include "boxes/ErrorBoxes.h"
#include "controls/TDBGrid.h"
#include "controls/TTabSheet.h"
#include "controls/WaitCursor.h"
#include "db/Clock.h"
#include "db/Fields.h"
#include "db/TZQuery.h"
#include "lists/FindBar.h"
#include "rows/CsvExport.h"
#include "rows/ListText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <memory>
#include <optional>

namespace {

// An export of more rows than this shows a progress dialog that can cancel it.
const int progressRows = 20000;

} // namespace

ListTools::ListTools(TTabSheet& page, TDBGrid& grid, TZQuery& query, ErrorBoxes& boxes, ListToolsSetup setup)
    : QObject(&grid), m_page(page), m_grid(grid), m_query(query), m_boxes(boxes), m_setup(std::move(setup))
{
    QueryTableModel& model = m_grid.tableModel();
    model.setFilterFields(m_setup.filterFields);
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { queryOpenedOrClosed(); });
    connect(&model, &QueryTableModel::rowsArranged, this, [this] { showCounts(); });
    connect(&model, &QueryTableModel::countsChanged, this, [this] { showCounts(); });

    if (m_setup.refreshSeconds > 0) {
        // Counted from the end of the last reload: a list slower to load than the interval still
        // leaves the window the whole interval between reloads.
        m_refreshTimer.setSingleShot(true);
        m_refreshTimer.setInterval(m_setup.refreshSeconds * 1000);
        // A single-shot timer has already stopped when this runs, so refresh() sees it inactive
        // and leaves the restart to this lambda. The restart also follows a skipped reload: with
        // 30 seconds set, a turn lost to an open menu is tried again 30 seconds later.
        connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
            autoRefresh();
            m_refreshTimer.start();
        });
        m_refreshTimer.start();
    }
    if (!m_setup.extras) {
        queryOpenedOrClosed();
        return;
    }

    m_bar = new FindBar(&m_page, m_setup.filterFields.status != nullptr, bool(m_setup.filterFields.unreported),
                        [this] { return today(); });
    m_page.setBottom(m_bar);
    connect(m_bar, &FindBar::criteriaChanged, this, [this] { m_grid.tableModel().startFilter(m_bar->criteria()); });
    connect(m_bar, &FindBar::toList, this, [this] { m_grid.setFocus(Qt::ShortcutFocusReason); });
    connect(m_bar, &FindBar::closeRequested, this, [this] { closeFindBar(); });

    // Keys of the whole page: they work from the list, the pane and the bar.
    auto* find = new QAction(QStringLiteral(u"&Keresés"), &m_page);
    find->setObjectName(QStringLiteral("find"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] { openFindBar(); });
    m_page.addAction(find);
    auto* reload = new QAction(QStringLiteral(u"&Frissítés"), &m_page);
    reload->setObjectName(QStringLiteral("refresh"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    reload->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QAction::triggered, this, [this] { refresh(); });
    m_page.addAction(reload);

    addListAction("copyRow", QStringLiteral(u"&Sor másolása"), QKeySequence(Qt::CTRL | Qt::Key_C), &ListTools::copyRow);
    addListAction("copyVisibleRows", QStringLiteral(u"&Látható sorok másolása"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &ListTools::copyVisibleRows);
    addListAction("copyCell", QStringLiteral(u"&Cella másolása"), {}, &ListTools::copyCell);
    addListAction("exportCsv", QStringLiteral(u"&Exportálás CSV-be…"), {}, &ListTools::exportCsv);
    addListAction("exportXlsx", QStringLiteral(u"Exportálás &Excelbe…"), {}, &ListTools::exportXlsx);
    // Escape is taken while the find bar is open and left alone otherwise, as openFindBar() and
    // closeFindBar() switch this action. It stays out of m_entries, so contextMenu() has to skip
    // it by pointer.
    m_closeBar = new QAction(this);
    m_closeBar->setShortcut(QKeySequence(Qt::Key_Escape));
    m_closeBar->setShortcutContext(Qt::WidgetShortcut);
    m_closeBar->setEnabled(false);
    connect(m_closeBar, &QAction::triggered, this, [this] { closeFindBar(); });
    m_grid.addAction(m_closeBar);

    m_grid.installEventFilter(this);
    m_grid.viewport()->installEventFilter(this);
    m_grid.horizontalHeader()->viewport()->installEventFilter(this);
    // The query may have been opened before the model's signals were connected, so its present
    // state is shown once here.
    queryOpenedOrClosed();
}

ListTools::~ListTools()
{
    m_grid.removeEventFilter(this);
    m_grid.viewport()->removeEventFilter(this);
    m_grid.horizontalHeader()->viewport()->removeEventFilter(this);
}

// WidgetShortcut limits the key to a focused grid, so Ctrl+C in the find bar's text box still
// copies the text selected there. The action also goes into m_entries, by which contextMenu()
// tells these entries from others added to the grid.
QAction* ListTools::addListAction(const char* name, const QString& text, const QKeySequence& key,
                                  void (ListTools::*slot)())
{
    auto* action = new QAction(text, &m_grid);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, slot);
    m_grid.addAction(action);
    m_entries.push_back(action);
    return action;
}

QAction* ListTools::action(const char* name) const
{
    const QString wanted = QString::fromLatin1(name);
    QList<QAction*> actions = m_page.actions();
    actions += QList<QAction*>(m_entries.begin(), m_entries.end());
    for (QAction* a : actions) {
        if (a->objectName() == wanted)
            return a;
    }
    return nullptr;
}

// A close leaves the last load time standing until the next open replaces it; the counts are
// refreshed either way.
void ListTools::queryOpenedOrClosed()
{
    if (m_query.Active()) {
        m_loaded = QTime::currentTime();
        const QString text = QStringLiteral("Betöltve: %1").arg(m_loaded.toString(QStringLiteral("hh:mm:ss")));
        if (m_bar)
            m_bar->showLoaded(text);
        if (m_setup.showLoadTime)
            m_setup.showLoadTime(text);
    }
    showCounts();
}

void ListTools::showCounts()
{
    if (!m_bar)
        return;
    const RowView& view = m_grid.tableModel().rowView();
    m_bar->showCounts(view.rowCount(), view.totalRows(), view.counts(), view.insideOnly(), view.filterFields().insideWords);
}

// A held mouse button counts too, since a reload during a drag would change the rows under the
// pointer. The checks cover the whole application, not this list alone.
bool ListTools::busy() const
{
    return m_working || QApplication::activeModalWidget() || QApplication::activePopupWidget()
           || QGuiApplication::mouseButtons() != Qt::NoButton;
}

QDate ListTools::today() const
{
    return (m_setup.clock ? m_setup.clock->localNow() : QDateTime::currentDateTime()).date();
}

// Remembers the current row's kod, reopens the query and looks the kod up among the new rows,
// since a row number may mean another row after a reload. The rollback object restores the flag on
// leaving, also after an exception.
void ListTools::refresh()
{
    if (m_working)
        return;
    const QScopedValueRollback<bool> working(m_working, true);
    std::optional<int> kod;
    if (m_grid.tableModel().currentRow() >= 0)
        kod = m_query.FieldByName("kod").AsInteger();
    emit reloading();
    reportErrors(m_boxes, [&] {
        m_setup.reopen();
        const RowView& view = m_grid.tableModel().rowView();
        if (!m_query.Active() || view.rowCount() == 0)
            return;
        int row = -1;
        if (kod) {
            const TField& field = m_query.FieldByName("kod");
            // A row counts only if the filter still shows it. If kod 57 comes back at query row 3
            // but viewRow(3) is negative, row stays -1 and the first shown row, view.queryRow(0),
            // becomes current. The test for an empty view above makes sure there is such a row.
            for (int r = 0, n = m_query.RecordCount(); r < n && row < 0; ++r) {
                if (!field.isNullAt(r) && field.integerAt(r) == *kod && view.viewRow(r) >= 0)
                    row = r;
            }
        }
        // The open made the query's first row current; the list's first row may be another.
        m_query.MoveTo(row >= 0 ? row : view.queryRow(0));
    });
    emit reloaded();
    if (m_refreshTimer.isActive())
        m_refreshTimer.start(); // F5's reload, too, starts the interval afresh
}

void ListTools::autoRefresh()
{
    // Without the Active() test the timer would reopen a list that is closed.
    if (busy() || !m_query.Active())
        return;
    refresh();
}

void ListTools::openFindBar()
{
    m_page.showBottom(true);
    m_closeBar->setEnabled(true);
    showCounts();
    m_bar->textBox().setFocus(Qt::ShortcutFocusReason);
    m_bar->textBox().selectAll();
}

// Both the bar's fields and the model's filter are emptied, or the list would stay narrowed with
// nothing on screen to show why.
void ListTools::closeFindBar()
{
    if (!findBarOpen())
        return;
    m_bar->clear();
    m_grid.tableModel().startFilter({});
    m_closeBar->setEnabled(false);
    m_page.showBottom(false);
    m_grid.setFocus(Qt::ShortcutFocusReason);
}

// isHidden() tells the bar's own state, so an open bar on a page that is itself not visible still
// counts as open; isVisible() would say no.
bool ListTools::findBarOpen() const { return m_bar && !m_bar->isHidden(); }

void ListTools::copyRow()
{
    const QueryTableModel& model = m_grid.tableModel();
    if (model.currentRow() < 0)
        return;
    QGuiApplication::clipboard()->setText(
        rowText(m_query, m_grid.visualColumns(), m_query.RecNo(), model.formats(), model.rowView().computedColumns()));
}

void ListTools::copyVisibleRows()
{
    const QueryTableModel& model = m_grid.tableModel();
    if (!model.isOpen())
        return;
    QGuiApplication::clipboard()->setText(visibleRowsText(m_query, model.rowView(), m_grid.visualColumns(), model.formats()));
}

void ListTools::copyCell()
{
    // data() without a role gives the display text, so the cell is copied as shown.
    const QModelIndex current = m_grid.currentIndex();
    if (current.isValid() && m_grid.tableModel().currentRow() >= 0)
        QGuiApplication::clipboard()->setText(current.data().toString());
}

QString ListTools::suggestedName(const QString& suffix) const
{
    return QStringLiteral("%1-%2.%3").arg(m_setup.exportName, today().toString(Qt::ISODate), suffix);
}

void ListTools::exportCsv()
{
    exportList(QStringLiteral("csv"), QStringLiteral(u"Exportálás CSV-be…"),
               [this](const QString& path, const ExportProgress& progress) {
                   // The leading :: picks the free function; without it the name would find this
                   // class's own exportCsv().
                   return ::exportCsv(path, m_query, m_grid.tableModel().rowView(), m_grid.visualColumns(), progress);
               });
}

void ListTools::exportXlsx()
{
    // Checked before the path is asked, so the user does not choose a file for a list that cannot
    // fit. sheetRows includes the title row: with 1001 set, the message names 1000 as the limit.
    const int rows = m_grid.tableModel().rowView().rowCount();
    if (m_grid.tableModel().isOpen() && !fitsSheet(rows, m_setup.sheetRows)) {
        m_boxes.showError(QStringLiteral(u"A lista %L1 sora nem fér el egy Excel-munkalapon: a címsor alatt legfeljebb "
                                         u"%L2 sor fér el. Szűkítse a listát a keresősávval, vagy exportálja CSV-be.")
                              .arg(rows)
                              .arg(m_setup.sheetRows - 1));
        return;
    }
    XlsxOptions options;
    options.sheetName = m_setup.sheetName;
    options.sheetRows = m_setup.sheetRows;
    exportList(QStringLiteral("xlsx"), QStringLiteral(u"Exportálás Excelbe…"),
               [this, options](const QString& path, const ExportProgress& progress) {
                   return ::exportXlsx(path, m_query, m_grid.tableModel().rowView(), m_grid.visualColumns(), progress,
                                       options);
               });
}

// The course both exports share: ask for the path, hold off reloads, run `write` with a progress
// callback and report a failure. An empty path is a cancelled question and ends it quietly.
void ListTools::exportList(const QString& suffix, const QString& caption, const ExportWrite& write)
{
    const QueryTableModel& model = m_grid.tableModel();
    if (!model.isOpen() || m_working)
        return;
    const QString path = m_setup.askSavePath(&m_grid, suggestedName(suffix));
    if (path.isEmpty())
        return;
    // A modal progress dialog processes events in setValue(), so the refresh timer can fire in the
    // middle of `write`. The flag makes refresh() return then, and the rows being read stay in
    // place.
    const QScopedValueRollback<bool> working(m_working, true);
    WaitCursor cursor;
    const BusyCursor::Shown busy(&cursor);
    const RowView& view = model.rowView();
    std::unique_ptr<QProgressDialog> progress;
    // 20000 rows get no dialog, 20001 do, and even then it appears only when the work is expected
    // to outlast the 500 ms.
    if (view.rowCount() > progressRows) {
        progress = std::make_unique<QProgressDialog>(caption, QStringLiteral(u"Mégse"), 0, view.rowCount(), &m_grid);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    const ExportResult result = write(path, [&](int written, int) {
        if (!progress)
            return true;
        progress->setValue(written);
        return !progress->wasCanceled();
    });
    // The dialog goes before the error box opens, so the two do not stand on screen together.
    progress.reset();
    if (result.outcome == ExportResult::Failed)
        m_boxes.showError(QStringLiteral(u"A fájl nem írható: %1 (%2)").arg(QDir::toNativeSeparators(path), result.error));
}

void ListTools::sortBy(int column, Qt::SortOrder order)
{
    m_grid.tableModel().sortBy(column, order);
}

void ListTools::clearSort() { m_grid.tableModel().clearSort(); }

// Builds a fresh menu on every call. The previous one is deleted here unless it deleted itself on
// closing, which sets the QPointer to null. The returned pointer is good until the menu closes or
// the next call. `column` is a logical index, and -1 disables the two sort entries.
QMenu* ListTools::contextMenu(int column)
{
    delete m_menu;
    m_menu = new QMenu(&m_grid);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu& menu = *m_menu;
    menu.addActions({action("find"), action("refresh")});
    menu.addSeparator();
    menu.addActions({action("copyRow"), action("copyVisibleRows"), action("copyCell")});
    menu.addSeparator();
    const bool sortable = m_grid.tableModel().isOpen() && column >= 0;
    QAction* up = menu.addAction(QStringLiteral(u"Rendezés &növekvő sorrendben"), this,
                                 [this, column] { sortBy(column, Qt::AscendingOrder); });
    up->setObjectName(QStringLiteral("sortAscending"));
    QAction* down = menu.addAction(QStringLiteral(u"Rendezés cs&ökkenő sorrendben"), this,
                                   [this, column] { sortBy(column, Qt::DescendingOrder); });
    down->setObjectName(QStringLiteral("sortDescending"));
    QAction* original = menu.addAction(QStringLiteral(u"Ere&deti sorrend"), this, [this] { clearSort(); });
    original->setObjectName(QStringLiteral("sortOriginal"));
    up->setEnabled(sortable);
    down->setEnabled(sortable);
    original->setEnabled(m_grid.tableModel().rowView().sorting().has_value());
    menu.addSeparator();
    menu.addActions({action("exportCsv"), action("exportXlsx")});
    // Entries others gave the list come after a separator of their own.
    bool separated = false;
    // The grid's actions include those from addListAction(), which are in the menu already, and
    // the Escape action. The separator waits for the first other entry, so a list without one gets
    // no trailing line.
    for (QAction* a : m_grid.actions()) {
        if (a == m_closeBar || std::find(m_entries.begin(), m_entries.end(), a) != m_entries.end())
            continue;
        if (!separated)
            menu.addSeparator();
        separated = true;
        menu.addAction(a);
    }
    return m_menu;
}

// popup() returns at once, so no second event loop runs inside the event filter; the menu lives on
// the heap until it closes.
void ListTools::showMenuAt(const QPoint& globalPos, int column)
{
    contextMenu(column)->popup(globalPos);
}

bool ListTools::eventFilter(QObject* watched, QEvent* event)
{
    // Serves a menu asked for by key, which opens under the current cell. Without a current cell
    // the rectangle is invalid, so the viewport's corner is used and the column is -1.
    auto atCurrentCell = [this] {
        const QRect cell = m_grid.visualRect(m_grid.currentIndex());
        const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
        showMenuAt(m_grid.viewport()->mapToGlobal(at), m_grid.currentIndex().column());
    };
    if (watched == &m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            atCurrentCell();
            return true;
        }
    }
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // logicalIndexAt() and columnAt() give the logical column even after columns were moved, and
    // -1 beyond the last one, where the sort entries are disabled.
    if (watched == m_grid.horizontalHeader()->viewport())
        showMenuAt(menuEvent->globalPos(), m_grid.horizontalHeader()->logicalIndexAt(menuEvent->pos()));
    else if (menuEvent->reason() == QContextMenuEvent::Mouse && watched == m_grid.viewport())
        showMenuAt(menuEvent->globalPos(), m_grid.columnAt(menuEvent->pos().x()));
    else
        atCurrentCell();
    return true;
}

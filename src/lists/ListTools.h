// What a list offers beyond the basic window: the find bar (Ctrl+F), reloading (F5, and
// every few seconds when set), sorting, copying and the CSV export, with the list's
// context menu. Without extras it only reloads on its own when asked to.
#pragma once

#include "lists/SavePath.h"
#include "rows/ExportCells.h"
#include "rows/RowFilter.h"
#include "xlsx/XlsxExport.h"

#include <QObject>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <functional>

class Clock;
class ErrorBoxes;
class FindBar;
class QAction;
class QMenu;
class TDBGrid;
class TTabSheet;
class TZQuery;

struct ListToolsSetup {
    bool extras = false;     // keys, find bar, context menu
    int refreshSeconds = 0;  // reloads itself this long after its last reload ended; 0: never
    FilterFields filterFields;
    QString exportName;      // the file name suggested for an export, before its date and suffix
    QString sheetName;       // the .xlsx export's sheet
    int sheetRows = xlsxSheetRows; // the rows a sheet holds, its title among them
    std::function<void()> reopen;                      // the list's normal open, after a close
    std::function<void(const QString&)> showLoadTime;  // the tab's tooltip
    SavePathQuestion askSavePath;
    const Clock* clock = nullptr; // today, for the date range and the suggested names; nullptr: the system's
};

class ListTools : public QObject {
    Q_OBJECT
public:
    ListTools(TTabSheet& page, TDBGrid& grid, TZQuery& query, ErrorBoxes& boxes, ListToolsSetup setup);
    ~ListTools() override;

    // F5: reloads the list through its normal open, keeping the current row by its kod
    // when it is still there, else the first row shown.
    void refresh();
    // The timer's reload: skipped while a box, a menu or a drag holds the window.
    void autoRefresh();

    void openFindBar();
    void closeFindBar();
    bool findBarOpen() const;

    void copyRow();
    void copyVisibleRows();
    void copyCell();
    void exportCsv();
    void exportXlsx();
    // "kuldemenyek-2026-12-17.csv" for `suffix` "csv" on that day.
    QString suggestedName(const QString& suffix) const;
    void sortBy(int column, Qt::SortOrder order);
    void clearSort();

    // The list's context menu for `column` (-1: none): these entries, then the list's own.
    QMenu* contextMenu(int column);

    FindBar* findBar() const { return m_bar; }
    QAction* action(const char* name) const;

signals:
    // Around a reload, F5's or the timer's.
    void reloading();
    void reloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addListAction(const char* name, const QString& text, const QKeySequence& key, void (ListTools::*slot)());
    void showMenuAt(const QPoint& globalPos, int column);
    void queryOpenedOrClosed();
    void showCounts();
    using ExportWrite = std::function<ExportResult(const QString& path, const ExportProgress& progress)>;
    void exportList(const QString& suffix, const QString& caption, const ExportWrite& write);
    bool busy() const;
    QDate today() const;

    TTabSheet& m_page;
    TDBGrid& m_grid;
    TZQuery& m_query;
    ErrorBoxes& m_boxes;
    ListToolsSetup m_setup;
    FindBar* m_bar = nullptr;
    std::vector<QAction*> m_entries; // the context menu's own entries
    QAction* m_closeBar = nullptr;
    QTimer m_refreshTimer;
    QTime m_loaded;
    bool m_working = false; // a reload or an export is under way
    QPointer<QMenu> m_menu;
};

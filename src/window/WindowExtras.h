// What [View] Extras adds to the window itself: a toolbar over the tabs with the current
// list's tools and a legend of the marks, zoom of the lists' and panes' text, and the
// window's state remembered from one run to the next.
#pragma once

#include "lists/ListTools.h"
#include "settings/ViewSettings.h"
#include "state/WindowState.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <vector>

class QTabWidget;
class QToolBar;
class TDBGrid;
class TDBMemo;
class TTabSheet;

namespace nav {
class ResponseAdditions;
}

class WindowExtras : public QObject {
    Q_OBJECT
public:
    struct Tab {
        TTabSheet& page;
        TDBGrid& list;
        TDBMemo& pane;
        ListTools& tools;
    };
    struct Window {
        QWidget& form;
        QTabWidget& tabs;
        std::vector<Tab> pages;
        nav::ResponseAdditions* additions; // tab 1's, when there are any
    };

    // Reads `stateFile` (none: nothing is remembered) and puts the window as it was left,
    // except for the switches that the settings file sets.
    WindowExtras(const Window& window, const ViewSettings& view, QString stateFile);
    // Writes the state file.
    ~WindowExtras() override;

    QToolBar& toolBar() const { return *m_toolBar; }
    // Places the toolbar along the top of `area`; returns what is left below it.
    QRect placeToolBar(const QRect& area);

    // The export's question, opened in the folder of the last export.
    QString askSavePath(const SavePathQuestion& ask, QWidget* parent, const QString& fileName);

    // Steps of 10 % from the normal size; from -5 to 10.
    int zoom() const { return m_zoom; }
    void setZoom(int steps);

    // What the state file gets.
    WindowState state() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showToolsOf(int tab);
    QWidget* makeLegend(int pendingMinutes);
    void addZoomKeys();
    std::vector<QWidget*> zoomedTexts() const;
    void restore(const WindowState& state, const ViewSettings& view);
    void followLayout(size_t tab);
    void layOutAgain(size_t tab);

    Window m_window;
    QString m_stateFile;
    QToolBar* m_toolBar;
    QAction* m_legend;    // the legend's button in the toolbar
    QAction* m_separator; // before it
    int m_zoom = 0;
    int m_wheelRest = 0;
    QString m_exportFolder;
    std::vector<ListLayout> m_layouts; // each list's columns, as last seen open
    std::vector<bool> m_shown;         // each list shows its query's columns
    std::vector<bool> m_sortPending;   // a remembered sort waits for its list's first open
};

// What the window remembers from one run to the next with extras on: a file of its own,
// apart from the settings, which the program writes and the user never needs to edit.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// A list's columns by their field names (or, for a column the program adds, its title).
struct ListLayout {
    QMap<QString, int> widths;
    QStringList order;  // as shown, left to right
    QString sortColumn; // empty: the server's order
    bool descending = false;
};

struct WindowState {
    QByteArray geometry;          // QWidget::saveGeometry(): place, size and the maximised state
    std::vector<int> listHeights; // each tab's list, above its splitter
    std::vector<ListLayout> lists;
    QMap<QString, bool> switches; // by their [View] keys
    int zoom = 0;                 // steps from the normal size of the lists' and panes' text
    QString exportFolder;
};

// $XDG_STATE_HOME/verolita/state.json, else ~/.local/state/verolita/state.json.
QString windowStateFilePath();

// The state in `path`. A missing file gives the defaults; so does a damaged one, with a line
// on stderr that names it.
WindowState readWindowState(const QString& path);

// Writes `path` as a whole or not at all, readable by the user only, in a folder private to
// the user. False (and a line on stderr) when that failed.
bool writeWindowState(const QString& path, const WindowState& state);

// The [View] section of the settings file: which additions to the basic window are on.
#pragma once

#include <QString>
#include <QStringList>

// The defaults give the basic window exactly; each key turns an addition on or sets its start state.
struct ViewSettings {
    bool Extras = false;          // keys and context-menu entries of every addition
    bool DecodedResponse = false; // tab 1's pane starts in the decoded view
    bool StatusMarks = false;     // outcome marks in the submissions list
    int PendingMinutes = 15;      // a pending submission older than this is marked
    int RefreshSeconds = 0;       // tab 1 reloads itself every N seconds; 0: never
    bool DatabaseNames = false;   // with extras: the database's column names and stored codes, not words

    // The keys the file gave: these win over what the window remembers from its last run.
    QStringList given;
    bool AnswerColumns = false; // with extras: the submissions list's columns of the answer's outcome and message
};

class SettingsFile;

// Section [View]; a missing file or key gives the default. Raises SettingsError for a bad value,
// naming the key, the value and the file.
ViewSettings loadViewSettings(const SettingsFile& file);
ViewSettings loadViewSettings(const QString& filePath);

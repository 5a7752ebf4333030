// The text a list shows for one value.
#pragma once

#include <QString>

class TField;

// The user's date and time formats.
struct DisplayFormats {
    QString shortDate;
    QString longTime; // whole seconds, no time zone

    // Read from the system's regional settings.
    static DisplayFormats fromSystem();
};

// Empty for NULL; integers in plain digits; a date-time at midnight shows its date alone; a
// date beyond the calendar (infinity, a year above 9999) as the server wrote it; a string
// field with value words shows the word of its value.
QString cellText(const TField& field, int row, const DisplayFormats& formats);

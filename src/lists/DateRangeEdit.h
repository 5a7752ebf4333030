// A list's date range: a choice of the usual ranges counted from today, and its two ends,
// each typed, picked or cleared on its own.
#pragma once

#include "rows/DateRange.h"

#include <QWidget>
#include <functional>

class DateField;
class QComboBox;

class DateRangeEdit : public QWidget {
    Q_OBJECT
public:
    DateRangeEdit(QWidget* parent, std::function<QDate()> today);

    DayRange range() const;
    // Both ends at once, told as one change.
    void setRange(const DayRange& range);

    QComboBox& presets() { return *m_presets; }
    DateField& from() { return *m_from; }
    DateField& to() { return *m_to; }

signals:
    void rangeChanged();

private:
    void choose(int index);
    void endChanged();
    void showPreset();

    std::function<QDate()> m_today;
    QComboBox* m_presets;
    DateField* m_from;
    DateField* m_to;
    bool m_setting = false;
};

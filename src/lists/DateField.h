// One end of a date range: a day typed in any of the usual forms, or picked from a calendar
// that opens at the day shown, else at today. Empty: that end is open.
#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCalendarWidget;
class QLineEdit;
class QMenu;
class QToolButton;

class DateField : public QWidget {
    Q_OBJECT
public:
    DateField(QWidget* parent, std::function<QDate()> today);

    // The last day typed or picked; invalid: open. Text that is no day leaves it as it was
    // and shows in red.
    QDate date() const { return m_date; }
    // Shows `day` (invalid: empty); tells dateChanged when it differs.
    void setDate(QDate day);
    bool textIsDay() const { return m_textIsDay; }

    QLineEdit& textBox() { return *m_text; }
    void openCalendar();
    // The open calendar; nullptr while closed.
    QCalendarWidget* calendar() const;

signals:
    void dateChanged();

private:
    void typed(const QString& text);
    void showTextIsDay(bool isDay);

    std::function<QDate()> m_today;
    QDate m_date;
    bool m_textIsDay = true;
    QLineEdit* m_text;
    QToolButton* m_button;
    QPointer<QMenu> m_popup;
};

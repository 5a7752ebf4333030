// The bar under a list's pane, one line where the page is wide enough: a text that filters the rows as it is typed, the
// status buttons with their counts, a date range, the count of rows shown and the time
// the list was loaded.
#pragma once

#include "rows/RowFilter.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <functional>

class DateRangeEdit;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

class FindBar : public QWidget {
    Q_OBJECT
public:
    // `statusButtons`: the submissions list has them, the error log has not; `unreported`: the
    // button "Bejelentetlen" too. `today` counts the date range's choices.
    FindBar(QWidget* parent, bool statusButtons, bool unreported, std::function<QDate()> today);

    FilterCriteria criteria() const;
    // Back to no filter, without telling anyone.
    void clear();

    // `inside` of the rows shown were found only in their text beyond the cells, which
    // `insideWords` names ("a válasz szövege alapján").
    void showCounts(int shown, int total, const StatusCounts& counts, int inside = 0, const QString& insideWords = {});
    void showLoaded(const QString& text);
    // A line of work under way beside the load time, such as reading the answers; empty: none.
    void showNote(const QString& text);
    const QString& note() const { return m_noteText; }

    QLineEdit& textBox() { return *m_text; }
    DateRangeEdit& dateRange() { return *m_dates; }

signals:
    void criteriaChanged();
    // Enter or Down in the text box.
    void toList();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int oneLineWidth() const;
    void arrangeRows();

    QLineEdit* m_text;
    // Each as wide as its widest count up to `total`'s digits: counts change, places do not.
    void fixButtonWidths(int total);

    std::array<QToolButton*, 5> m_status{}; // in the order of StatusGroup
    int m_widthsDigits = 0;
    DateRangeEdit* m_dates;
    QLabel* m_count;
    QLabel* m_loaded;
    QLabel* m_note;
    QString m_noteText;
    QWidget* m_more;
    QToolButton* m_close;
    QHBoxLayout* m_firstRow;
    QHBoxLayout* m_secondRow;
    bool m_quiet = false;
};

// What the [View] settings add to tab 1: the decoded view of the status answer and the
// outcome marks of the list, with their key and menu entries when extras are on.
#pragma once

#include "answers/AnswerReader.h"
#include "navui/DecodedView.h"
#include "navui/StatusMarks.h"
#include "rows/RowFilter.h"
#include "settings/ViewSettings.h"

#include <QAction>
#include <QHash>
#include <QShortcut>
#include <QTimer>
#include <memory>

class Clock;
class TDBGrid;
class TDBMemo;
class TTabSheet;
class TZQuery;

namespace nav {

class UnreportedInvoices;

class ResponseAdditions {
public:
    // Tab 1's controls and the queries behind them.
    struct Tab {
        TTabSheet& page;
        TDBGrid& list;
        QWidget& splitter;
        TDBMemo& pane;
        TZQuery& submissions;
        TZQuery& responses;
    };

    // Nothing when the settings ask for none of them: the basic window stays untouched.
    static std::unique_ptr<ResponseAdditions> forSettings(const Tab& tab, const ViewSettings& view, const Clock* clock,
                                                          const QString& answerCacheFolder);

    // `clock` gives the marks' "now"; nullptr: the system clock. The answers read with extras
    // are kept in `answerCacheFolder`; empty: nowhere.
    ResponseAdditions(const Tab& tab, const ViewSettings& view, const Clock* clock, const QString& answerCacheFolder);

    bool decodedShown() const { return m_decodedShown; }
    void showDecoded(bool shown);
    bool marksShown() const { return m_marksShown; }
    void showMarks(bool shown);
    // The list's columns "Eredmény" and "NAV üzenet", with extras on.
    bool answerColumnsShown() const { return m_columnsShown; }
    void showAnswerColumns(bool shown);

    // With extras on, the list's filter finds rows by their answers too and gains the button
    // "Bejelentetlen"; else nothing changes. For the filter fields the list's tools start with.
    void extendFilter(FilterFields& fields);

    DecodedView& decodedView() { return m_decodedView; }
    const StatusMarks& marks() const { return m_marks; }
    // The mark's tooltip: its outcome and first message, and of a batch in the to-do list the
    // invoices that put it there.
    QString markTip(int row) const;
    // Looks at the marks in view again while they are shown: a pending row turns orange on time.
    QTimer& markReview() { return m_markReview; }
    // The background read of every answer, with extras on; else nullptr.
    answers::AnswerReader* answerReader() { return m_reader.get(); }
    // The entries with extras on, else nullptr.
    QAction* decodedAction() { return m_decodedAction.get(); }
    QAction* marksAction() { return m_marksAction.get(); }
    QAction* answerColumnsAction() { return m_columnsAction.get(); }

private:
    void answersRead();
    void showNote(const QString& note);
    void reviewMarks();

    Tab m_tab;
    DecodedView m_decodedView;
    StatusMarks m_marks;
    bool m_decodedShown = false;
    bool m_marksShown = false;
    bool m_columnsShown = false;
    std::unique_ptr<QAction> m_decodedAction;
    std::unique_ptr<QAction> m_marksAction;
    std::unique_ptr<QAction> m_columnsAction;
    std::unique_ptr<QObject> m_markTips;
    QTimer m_markReview;
    QHash<int, RowMark> m_painted; // the mark each row in view was last painted with, by query row
    std::weak_ptr<const UnreportedInvoices> m_unreported; // the list's marking, while it has it
    // Last: its thread ends before anything it reports to goes.
    std::unique_ptr<answers::AnswerReader> m_reader;
};

} // namespace nav

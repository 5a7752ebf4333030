// What the [View] settings add to tab 1: the decoded view of the status answer and the
// outcome marks of the list, with their key and menu entries when extras are on.
#pragma once

#include "DecodedView.h"
#include "StatusMarks.h"
#include "ViewSettings.h"

#include <QAction>
#include <QShortcut>
#include <memory>

class Clock;
class TDBGrid;
class TDBMemo;
class TTabSheet;
class TZQuery;

namespace nav {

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
    static std::unique_ptr<ResponseAdditions> forSettings(const Tab& tab, const ViewSettings& view, const Clock* clock);

    // `clock` gives the marks' "now"; nullptr: the system clock.
    ResponseAdditions(const Tab& tab, const ViewSettings& view, const Clock* clock);

    bool decodedShown() const { return m_decodedShown; }
    void showDecoded(bool shown);
    bool marksShown() const { return m_marksShown; }
    void showMarks(bool shown);

    DecodedView& decodedView() { return m_decodedView; }
    const StatusMarks& marks() const { return m_marks; }
    // The entries with extras on, else nullptr.
    QAction* decodedAction() { return m_decodedAction.get(); }
    QAction* marksAction() { return m_marksAction.get(); }

private:
    Tab m_tab;
    DecodedView m_decodedView;
    StatusMarks m_marks;
    bool m_decodedShown = false;
    bool m_marksShown = false;
    std::unique_ptr<QAction> m_decodedAction;
    std::unique_ptr<QAction> m_marksAction;
};

} // namespace nav

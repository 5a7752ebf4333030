// What extras add to reading a tab's pane: a find line in the pane's text (and in the decoded
// view's), and the reader's place kept across a reload that leaves the current row and its
// text as they were: the pane's selection and scroll, and the list's current column.
#pragma once

#include "textview/TextPlace.h"

#include <QObject>
#include <memory>
#include <optional>

class ListTools;
class TDBGrid;
class TDBMemo;

namespace nav {
class DecodedView;
}

class PaneReading : public QObject {
    Q_OBJECT
public:
    // `decoded`: the view that stands in for the pane at times, if any.
    PaneReading(ListTools& tools, TDBGrid& list, TDBMemo& pane, nav::DecodedView* decoded);

private:
    bool decodedShown() const;
    void keepPlace();
    void putPlaceBack();

    TDBGrid& m_list;
    TDBMemo& m_pane;
    nav::DecodedView* m_decoded;
    // Before a reload.
    std::optional<int> m_kod;
    int m_column = -1;
    bool m_wasDecoded = false;
    TextPlace m_place;
};

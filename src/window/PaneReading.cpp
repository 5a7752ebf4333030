/*
 * Gives a tab's text views their find lines and carries the reader's place over a reload. On the
 * tools' reloading signal keepPlace() notes the current row's kod, the list's column and the place
 * in the view shown; on reloaded, putPlaceBack() restores them if the current row has the same
 * kod. The object is a child of the ListTools and goes with them.
 */
#include "window/PaneReading.h"

#include "controls/PaneFind.h"
#include "controls/TDBGrid.h"
#include "controls/TDBMemo.h"
#include "db/Fields.h"
#include "lists/ListTools.h"
#include "navui/DecodedView.h"

namespace {

// The find line, a child of the view.
template <class View>
void addFindLine(View& view)
{
    new PaneFind({view, view.textFind(), [&view] { return view.cursorPosition(); },
                         [&view](qsizetype from, qsizetype to) { view.select(from, to); }});
}

} // namespace

PaneReading::PaneReading(ListTools& tools, TDBGrid& list, TDBMemo& pane, nav::DecodedView* decoded)
    : QObject(&tools), m_list(list), m_pane(pane), m_decoded(decoded)
{
    addFindLine(pane);
    if (m_decoded)
        addFindLine(*m_decoded);
    connect(&tools, &ListTools::reloading, this, [this] { keepPlace(); });
    connect(&tools, &ListTools::reloaded, this, [this] { putPlaceBack(); });
}

bool PaneReading::decodedShown() const
{
    // Asks for the view's own state: isVisible() would also be false while a parent, such as a tab
    // in the background, is hidden.
    return m_decoded && !m_decoded->isHidden();
}

void PaneReading::keepPlace()
{
    // Cleared first, so that without a current row putPlaceBack() finds no kod and does nothing.
    m_kod.reset();
    const QueryTableModel& model = m_list.tableModel();
    if (model.currentRow() < 0)
        return;
    m_kod = model.query()->FieldByName("kod").AsInteger();
    m_column = m_list.currentIndex().column();
    // Kept with the place, which is put back only if the same view is shown after the reload.
    m_wasDecoded = decodedShown();
    m_place = m_wasDecoded ? m_decoded->place() : m_pane.place();
}

void PaneReading::putPlaceBack()
{
    const QueryTableModel& model = m_list.tableModel();
    const int row = model.currentRow();
    if (!m_kod || row < 0 || model.query()->FieldByName("kod").AsInteger() != *m_kod)
        return;
    const QModelIndex current = m_list.currentIndex();
    if (current.isValid() && m_column > 0 && m_column < model.columnCount() && current.column() != m_column)
        m_list.setCurrentIndex(current.siblingAtColumn(m_column));
    // The place of another text does not fit this one: each view checks it is the same text.
    if (decodedShown() == m_wasDecoded) {
        if (m_wasDecoded)
            m_decoded->restorePlace(m_place);
        else
            m_pane.restorePlace(m_place);
    }
}

#include "controls/TDBGrid.h"

#include "boxes/ErrorBoxes.h"
#include "controls/Metrics.h"
#include "controls/QuietScrollBar.h"
#include "db/Fields.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QWheelEvent>

namespace {

const int closedColumnWidth = 64;
const int indicatorWidth = 11;

} // namespace

// The narrow column left of the rows; it marks the query's current row with a triangle.
// It paints only the rows in view: QHeaderView's own paint resizes and clears a bit array
// of two bits per row on every paint, which a million rows make felt.
class TDBGrid::IndicatorHeader : public QHeaderView {
public:
    IndicatorHeader(QueryTableModel& model, QWidget* parent) : QHeaderView(Qt::Vertical, parent), m_model(model) {}

    TDBGrid::RowMarks rowMarks;

    // The list asks this hint only for a width, and the column's width is fixed. Qt's own hint
    // measures the sections of the first and the last hundred rows after every open: twice the
    // work of a short list's in a long one, for nothing.
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (count() == 0)
            return;
        QPainter painter(viewport());
        const QRect area = event->rect();
        const int first = qMax(0, visualIndexAt(area.top()));
        int last = visualIndexAt(area.bottom());
        if (last < 0)
            last = count() - 1;
        QRect section;
        for (int row = first; row <= last; ++row) {
            section = QRect(0, sectionViewportPosition(row), viewport()->width(), sectionSize(row));
            painter.save();
            paintSection(&painter, section, row);
            painter.restore();
        }
        if (section.bottom() < area.bottom()) {
            QStyleOption below;
            below.initFrom(this);
            below.state &= ~QStyle::State_Horizontal;
            below.rect = QRect(0, section.bottom() + 1, viewport()->width(), viewport()->height() - section.bottom() - 1);
            style()->drawControl(QStyle::CE_HeaderEmptyArea, &below, &painter, this);
        }
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->save();
        painter->setClipRect(rect); // the style leaves an empty clip behind
        if (const int row = m_model.queryRow(logicalIndex); rowMarks && row >= 0)
            rowMarks(*painter, rect, row);
        if (logicalIndex == m_model.currentRow())
            paintCurrentMark(*painter, rect);
        painter->restore();
    }

private:
    void paintCurrentMark(QPainter& painter, const QRect& rect) const
    {
        const int half = qMin(rect.width(), rect.height()) / 4;
        const QPoint centre = rect.center();
        QPolygon triangle;
        triangle << QPoint(centre.x() - half / 2, centre.y() - half) << QPoint(centre.x() - half / 2, centre.y() + half)
                 << QPoint(centre.x() + half / 2 + 1, centre.y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText));
        painter.drawPolygon(triangle);
    }

    QueryTableModel& m_model;
};

TDBGrid::TDBGrid(QWidget* parent, ErrorBoxes& boxes)
    : QTableView(parent), m_boxes(boxes), m_indicator(new IndicatorHeader(m_model, this))
{
    setFont(metrics::cellFont());
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    setVerticalHeader(m_indicator);
    setModel(&m_model);
    // The titles and the indicator column show no selection, yet Qt has each work out what
    // every change of the cells' selection means for it: they get a selection of their own,
    // which nothing sets.
    auto* unselected = new QItemSelectionModel(&m_model, this);
    horizontalHeader()->setSelectionModel(unselected);
    verticalHeader()->setSelectionModel(unselected);

    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setTabKeyNavigation(false);

    QHeaderView* titles = horizontalHeader();
    titles->setFont(metrics::windowFont());
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionsClickable(false);
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setMinimumSectionSize(1);

    // Fixed row heights: nothing is measured per row, whatever the number of rows.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + metrics::scaled(3));
    rows->setFixedWidth(metrics::scaled(indicatorWidth));
    rows->setHighlightSections(false);

    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        layOutColumns();
        showQueryRow(m_model.currentRow());
        // Reopened under a filter that hides the first row: once the open is over, the
        // first row shown becomes current.
        if (m_model.isOpen() && m_model.currentRow() < 0 && m_model.rowView().rowCount() > 0)
            QTimer::singleShot(0, this, [this] { followArrangedRows(); });
    });
    connect(&m_model, &QueryTableModel::queryRowMoved, this, [this](int row) { showQueryRow(row); });
    connect(&m_model, &QueryTableModel::rowsArranged, this, [this] { followArrangedRows(); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) { scrollBarAction(action); });
    // A thumb dragged away from the current row takes it along when it is let go: one
    // reload of the pane, not one per row passed.
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        const int top = rowAt(0);
        const int bottom = rowAt(viewport()->height() - 1);
        const int current = currentIndex().row();
        if (top >= 0 && (current < top || (bottom >= 0 && current > bottom)))
            moveCurrentRow(top - qMax(0, current));
    });

    layOutColumns();
}

TDBGrid::~TDBGrid()
{
    if (m_source)
        m_source->unlink(this);
}

void TDBGrid::setDataSource(TDataSource* source)
{
    if (m_source)
        m_source->unlink(this);
    m_source = source;
    if (m_source)
        m_source->link(this);
    m_model.setQuery(m_source ? &m_source->DataSet() : nullptr);
}

void TDBGrid::setRowMarks(RowMarks marks)
{
    m_indicator->rowMarks = std::move(marks);
    m_indicator->viewport()->update();
}

void TDBGrid::dataSourceDestroyed()
{
    m_source = nullptr;
    m_model.setQuery(nullptr);
}

void TDBGrid::layOutColumns()
{
    if (!m_model.isOpen()) {
        setColumnWidth(0, metrics::scaled(closedColumnWidth));
        return;
    }
    const QFontMetrics cell = fontMetrics();
    const QFontMetrics title(horizontalHeader()->font());
    const int padding = metrics::scaled(4);
    const auto& fields = m_model.query()->Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField& field = *fields[i];
        const int data = field.DisplayWidth() * cell.horizontalAdvance(u'0') + padding;
        const int name = title.horizontalAdvance(field.DisplayLabel()) + padding;
        setColumnWidth(int(i), qMax(data, name));
    }
}

void TDBGrid::showQueryRow(int row)
{
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    if (row < 0) {
        // No current row: no highlight, no mark.
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        const QModelIndex target = m_model.index(row, qMax(0, currentIndex().column()));
        // A move made in the list comes back here: setting the same cell again would only
        // select it again.
        if (target != currentIndex() || !selectionModel()->isSelected(target))
            setCurrentIndex(target);
    }
    verticalHeader()->viewport()->update();
}

void TDBGrid::followArrangedRows()
{
    // A filter or a sort: the current row keeps its place among the rows shown; when the
    // filter hides it, the first row shown becomes current, as a move. With no row shown,
    // the query keeps its current row.
    const int row = m_model.currentRow();
    if (row >= 0) {
        showQueryRow(row);
        scrollTo(currentIndex());
    } else if (m_model.isOpen() && m_model.rowView().rowCount() > 0) {
        setCurrentIndex(m_model.index(0, qMax(0, currentIndex().column())));
        scrollToTop();
    }
    const auto sorting = m_model.rowView().sorting();
    horizontalHeader()->setSortIndicatorShown(sorting.has_value());
    if (sorting)
        horizontalHeader()->setSortIndicator(sorting->first, sorting->second);
}

std::vector<int> TDBGrid::visualColumns() const
{
    std::vector<int> columns;
    const QHeaderView* titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (!titles->isSectionHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    if (m_syncing || !current.isValid() || current.row() == previous.row() || !m_model.isOpen())
        return;
    TZQuery& query = *m_model.query();
    const int row = m_model.queryRow(current.row());
    if (row < 0 || row == query.RecNo())
        return;
    // The list's edge: a failed reload of the pane below is reported here, and the list
    // keeps its new row.
    reportErrors(m_boxes, [&] { query.MoveTo(row); });
}

void TDBGrid::moveCurrentRow(int distance)
{
    if (!m_model.isOpen() || m_model.rowView().rowCount() == 0)
        return;
    const int last = m_model.rowView().rowCount() - 1;
    const int row = qBound(0, qMax(0, currentIndex().row()) + distance, last);
    const int column = qMax(0, currentIndex().column());
    setCurrentIndex(m_model.index(row, column));
}

bool TDBGrid::event(QEvent* event)
{
    // Tab and Shift+Tab step through the rows, so the focus stays in the list. Taken from
    // the key itself: Qt also asks for the next child when it hides a focused list.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shiftOnly = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && shiftOnly) {
            moveCurrentRow(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) ? 1 : -1);
            return true;
        }
    }
    return QTableView::event(event);
}

bool TDBGrid::edit(const QModelIndex&, EditTrigger, QEvent*)
{
    // Nothing is edited here; Qt would set up a cell's look on every move to find that out.
    return false;
}

void TDBGrid::keyboardSearch(const QString&)
{
    // Typing edits nothing and moves nowhere.
}

void TDBGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    QTableView::setSelection(rect, command);
    // A click selects its cell after its move, whose reload may have lost the server and
    // reopened the query on its first row meanwhile: the highlight goes where the query is.
    if (const int row = m_model.currentRow(); row >= 0 && !m_syncing)
        showQueryRow(row);
}

void TDBGrid::wheelEvent(QWheelEvent* event)
{
    // Each notch moves the current row, as the arrow keys do.
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        moveCurrentRow(-notches);
    event->accept();
}

int TDBGrid::visibleRows() const
{
    return qMax(1, viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()));
}

void TDBGrid::scrollBarAction(int action)
{
    // The scroll bar's arrows and page areas move the current row; the view follows it.
    int distance = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: distance = 1; break;
    case QAbstractSlider::SliderSingleStepSub: distance = -1; break;
    case QAbstractSlider::SliderPageStepAdd: distance = visibleRows(); break;
    case QAbstractSlider::SliderPageStepSub: distance = -visibleRows(); break;
    default: return;
    }
    verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
    moveCurrentRow(distance);
}

void TDBGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        m_model.setFormats(DisplayFormats::fromSystem());
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + metrics::scaled(3));
    QTableView::changeEvent(event);
}

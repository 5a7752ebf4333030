/*
 * Adds a decoded answer view, coloured row marks with tooltips, answer columns and extra filters
 * to the submissions tab. The constructor builds the menu actions and then applies the settings
 * through the same show functions that the actions trigger. With extras on, a reader works through
 * the answers; when its digest changes, answersRead hands it to m_marks, which the columns,
 * tooltips, colours and status groups all ask, and then refreshes what is on display. A timer
 * looks at the painted marks again, because a pending row's mark also depends on the clock.
 */
#include "navui/ResponseAdditions.h"

#include "controls/TDBGrid.h"
#include "controls/TDBMemo.h"
#include "controls/TTabSheet.h"
#include "db/Clock.h"
#include "db/TZQuery.h"
#include "answers/AnswerSearch.h"
#include "lists/FindBar.h"
#include "navui/Invoices.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <functional>

namespace nav {

// AnswerColumns alone does not create the object, since the constructor applies that setting only
// with Extras on.
std::unique_ptr<ResponseAdditions> ResponseAdditions::forSettings(const Tab& tab, const ViewSettings& view,
                                                                  const Clock* clock, const QString& answerCacheFolder)
{
    if (!view.Extras && !view.DecodedResponse && !view.StatusMarks)
        return nullptr;
    return std::make_unique<ResponseAdditions>(tab, view, clock, answerCacheFolder);
}

namespace {

const Clock& clockOr(const Clock* clock)
{
    // A function-local static lives until the program ends, so the reference handed to m_marks
    // stays valid; a clock passed in by the caller has to outlive the additions just the same.
    static const SystemClock system;
    return clock ? *clock : system;
}

// The marks' tooltips, over the list's indicator column while the marks are shown.
class MarkTips : public QObject {
public:
    // `shown` is kept as a reference, so the tips follow the caller's flag without being told; the
    // flag must outlive this object.
    MarkTips(TDBGrid& list, std::function<QString(int row)> tip, const bool& shown)
        : m_list(list), m_tip(std::move(tip)), m_shown(shown)
    {
        m_list.verticalHeader()->viewport()->installEventFilter(this);
    }
    ~MarkTips() override { m_list.verticalHeader()->viewport()->removeEventFilter(this); }

    // Returns false for other events and while the marks are hidden, which lets the header handle
    // them as usual. A tooltip event over the shown marks is consumed even when there is no text,
    // and a tip left from another row is then hidden.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !m_shown)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QHeaderView* header = m_list.verticalHeader();
        // The mouse position gives a section of the header, and the model turns that into a query
        // row, which differs from the section once the list is filtered or sorted.
        const int row = m_list.tableModel().queryRow(header->logicalIndexAt(help->pos().y()));
        const QString tip = row < 0 ? QString() : m_tip(row);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, header->viewport());
        return true;
    }

private:
    TDBGrid& m_list;
    std::function<QString(int row)> m_tip;
    const bool& m_shown;
};

// A row without a mark leaves the switch by its break and gets StatusGroup::All.
StatusGroup groupOf(StatusMark mark)
{
    switch (mark) {
    case StatusMark::Done:
        return StatusGroup::Done;
    case StatusMark::Aborted:
        return StatusGroup::Aborted;
    case StatusMark::Pending:
        return StatusGroup::Pending;
    case StatusMark::None:
        break;
    }
    return StatusGroup::All;
}

} // namespace

ResponseAdditions::ResponseAdditions(const Tab& tab, const ViewSettings& view, const Clock* clock,
                                     const QString& answerCacheFolder)
    : m_tab(tab), m_decodedView(&tab.page), m_marks(tab.submissions, clockOr(clock), view.PendingMinutes)
{
    m_decodedView.hide();
    // A pending row in view that passes its time limit changes colour up to about 20 seconds late.
    m_markReview.setInterval(std::chrono::seconds(20));
    QObject::connect(&m_markReview, &QTimer::timeout, [this] { reviewMarks(); });
    if (view.Extras) {
        // One action for the key and both panes' menus: F4 anywhere on tab 1, list or pane.
        m_decodedAction = std::make_unique<QAction>(QStringLiteral(u"Értelmezett nézet"));
        m_decodedAction->setCheckable(true);
        m_decodedAction->setShortcut(Qt::Key_F4);
        m_decodedAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The signal is triggered, not toggled: showDecoded calls setChecked itself, which emits
        // toggled but not triggered, so the two do not call each other in a loop. The other two
        // actions rely on the same.
        QObject::connect(m_decodedAction.get(), &QAction::triggered, [this](bool on) { showDecoded(on); });
        m_tab.page.addAction(m_decodedAction.get());
        m_tab.pane.addAction(m_decodedAction.get());
        m_decodedView.addAction(m_decodedAction.get());

        m_marksAction = std::make_unique<QAction>(QStringLiteral(u"Állapotjelölés"));
        m_marksAction->setCheckable(true);
        QObject::connect(m_marksAction.get(), &QAction::triggered, [this](bool on) { showMarks(on); });
        m_tab.list.addAction(m_marksAction.get());

        m_columnsAction = std::make_unique<QAction>(QStringLiteral(u"Válasz oszlopai"));
        m_columnsAction->setCheckable(true);
        QObject::connect(m_columnsAction.get(), &QAction::triggered, [this](bool on) { showAnswerColumns(on); });
        m_tab.list.addAction(m_columnsAction.get());

        m_markTips = std::make_unique<MarkTips>(m_tab.list, [this](int row) { return markTip(row); }, m_marksShown);
        m_decodedView.setRowLines([this](std::vector<DecodedLine>& lines) {
            m_marks.addRowLines(m_tab.submissions.RecNo(), lines);
        });
        m_reader = std::make_unique<answers::AnswerReader>(m_tab.submissions, answerCacheFolder);
        QObject::connect(m_reader.get(), &answers::AnswerReader::noteChanged, [this](const QString& note) { showNote(note); });
        QObject::connect(m_reader.get(), &answers::AnswerReader::digestChanged, [this] { answersRead(); });
    }
    // Runs after the actions exist, so that their check marks are set together with the state.
    // Without extras there are no actions, and the show functions skip them.
    showDecoded(view.DecodedResponse);
    showMarks(view.StatusMarks);
    if (view.Extras)
        showAnswerColumns(view.AnswerColumns);
}

void ResponseAdditions::extendFilter(FilterFields& fields)
{
    if (!m_reader)
        return;
    // The filter keeps this reference to the field beyond the call, so the submissions query must
    // keep its fields as long as the filter is used.
    const TField& kod = m_tab.submissions.FieldByName("kod");
    fields.inside = [this, &kod](const std::string& needle) {
        return answers::answerMatcher(kod, m_reader->rowAnswers(), m_reader->searchTexts(), needle);
    };
    fields.insideWords = QStringLiteral(u"a válasz szövege alapján");
    fields.unreported = [this] {
        // Each call makes a new marking over the rows as they are now. The caller owns it;
        // m_unreported only watches the latest one, so that markTip can name its invoices without
        // keeping it alive.
        auto invoices = std::make_shared<UnreportedInvoices>(m_tab.submissions, m_marks);
        m_unreported = invoices;
        return invoices;
    };
}

QString ResponseAdditions::markTip(int row) const
{
    QString tip = m_marks.toolTip(row);
    // Once the list has dropped its marking, lock() gives nullptr and the tip is the mark's own
    // text alone.
    const auto invoices = m_unreported.lock();
    const QStringList numbers = invoices ? invoices->numbersOf(row) : QStringList();
    if (!numbers.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral(u"Bejelentetlen számla: ")
            + numbers.join(QStringLiteral(u", "));
    return tip;
}

void ResponseAdditions::showDecoded(bool shown)
{
    m_decodedShown = shown;
    if (m_decodedAction)
        m_decodedAction->setChecked(shown);
    // The view reads the answer only while it is shown; the raw pane keeps its text meanwhile.
    QWidget& leaving = shown ? static_cast<QWidget&>(m_tab.pane) : m_decodedView;
    QWidget& coming = shown ? static_cast<QWidget&>(m_decodedView) : m_tab.pane;
    m_decodedView.follow(shown ? &m_tab.responses : nullptr,
                         shown ? &m_tab.responses.FieldByName("inv_stat_response") : nullptr);
    // Asked before hide(), because a hidden widget loses the focus and the answer would then be
    // false.
    const bool hadFocus = leaving.hasFocus();
    leaving.hide();
    // The page's present top height is passed back in, so that swapping the panes does not ask for
    // another split.
    m_tab.page.setControls(&m_tab.list, &m_tab.splitter, &coming, m_tab.page.topHeight());
    if (hadFocus)
        coming.setFocus(Qt::OtherFocusReason);
}

void ResponseAdditions::showAnswerColumns(bool shown)
{
    m_columnsShown = shown;
    if (m_columnsAction)
        m_columnsAction->setChecked(shown);
    ComputedColumns columns;
    if (shown) {
        columns.push_back({QStringLiteral(u"Eredmény"), [this](int row) { return m_marks.outcomeText(row); }});
        columns.push_back({QStringLiteral(u"NAV üzenet"), [this](int row) { return m_marks.messageText(row); }});
    }
    // Replaces the whole set of computed columns; when the columns are switched off, the empty set
    // removes them.
    m_tab.list.tableModel().setComputedColumns(std::move(columns));
}

void ResponseAdditions::showMarks(bool shown)
{
    m_marksShown = shown;
    if (m_marksAction)
        m_marksAction->setChecked(shown);
    // Marks recorded during an earlier showing must not be compared with what is painted from now
    // on.
    m_painted.clear();
    if (shown) {
        m_tab.list.setRowMarks([this](QPainter& painter, const QRect& rect, int row) {
            // paint returns the mark it used, None included, and reviewMarks later compares that
            // with the mark of the moment.
            m_painted.insert(row, m_marks.paint(painter, rect, row));
        });
        m_markReview.start();
    } else {
        m_tab.list.setRowMarks(nullptr);
        m_markReview.stop();
    }
}

// A mark changes by the clock alone when a pending row has waited too long: only the cells
// in view whose mark is not the one painted are painted again.
void ResponseAdditions::reviewMarks()
{
    QHeaderView* indicator = m_tab.list.verticalHeader();
    const QueryTableModel& model = m_tab.list.tableModel();
    const int height = indicator->viewport()->height();
    for (auto it = m_painted.begin(); it != m_painted.end();) {
        // A negative view row means that the filter hides the row at present.
        const int shown = model.rowView().viewRow(it.key());
        const int top = shown < 0 ? 0 : indicator->sectionViewportPosition(shown);
        // Rows out of view are forgotten; painting them again records them anew. A section 20
        // pixels high is dropped with its top at -20, where its bottom is 0, but kept at -19,
        // where one pixel still shows.
        if (shown < 0 || top + indicator->sectionSize(shown) <= 0 || top >= height) {
            it = m_painted.erase(it);
            continue;
        }
        // The stored mark is left as it is: update() only schedules a repaint, and the paint
        // callback records the new mark then. So m_painted does not change under this loop.
        if (m_marks.markOf(it.key()) != it.value())
            indicator->viewport()->update(0, top, indicator->viewport()->width(), indicator->sectionSize(shown));
        ++it;
    }
}

} // namespace nav

namespace nav {

// The rows' outcomes change at once, as the read ends: marks, counts, filter and the current
// row's decoded view.
void ResponseAdditions::answersRead()
{
    // Comes first, since everything refreshed below takes its outcomes from m_marks.
    m_marks.setDigest(m_reader->digest());
    QueryTableModel& model = m_tab.list.tableModel();
    if (model.rowView().filterFields().status) {
        // From now on the filter asks the marks, which follow each digest. The filter and its
        // counts run again in steps, as a keystroke runs them; the rows keep their order.
        if (!model.rowView().filterFields().groupOf)
            model.setGroupOf([this](int row) { return groupOf(m_marks.statusOf(row)); });
        else
            model.groupsChanged();
        // The filter runs again with what the find bar holds now, or with empty criteria when
        // there is no bar.
        const auto* bar = m_tab.page.findChild<FindBar*>();
        model.startFilter(bar ? bar->criteria() : FilterCriteria());
    }
    model.computedColumnsChanged();
    m_tab.list.verticalHeader()->viewport()->update();
    m_tab.list.viewport()->update();
    // The arguments are those of showDecoded. A hidden view is left alone, as showDecoded makes it
    // follow the answer when it is next shown.
    if (m_decodedShown)
        m_decodedView.follow(&m_tab.responses, &m_tab.responses.FieldByName("inv_stat_response"));
}

void ResponseAdditions::showNote(const QString& note)
{
    // The find bar is the list tools'; it exists with extras on.
    if (auto* bar = m_tab.page.findChild<FindBar*>())
        bar->showNote(note);
}

} // namespace nav

/*
 * Collects a list's filter from a text box, optional status buttons and a date range, and shows
 * the counts and notes beside them. Changes by the user are passed on as criteriaChanged without
 * any values, and the receiver fetches them with criteria(). m_quiet holds that signal back while
 * clear() resets the bar. The part with the dates and labels moves between two rows, depending on
 * whether everything fits the current width.
 */
#include "lists/FindBar.h"

#include "lists/DateField.h"
#include "lists/DateRangeEdit.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The layouts and oneLineWidth share this value, so the calculated width matches the real gaps.
const int spacing = 4;

// Indexed by StatusGroup, as are m_status and the ids in the button group; the order of all of
// them must agree.
const char* const statusTexts[] = {"Mind", "Kész", "Elutasítva", "Feldolgozás alatt", "Bejelentetlen"};

QString buttonText(size_t group, const QString& count)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(statusTexts[group]), count);
}

} // namespace

FindBar::FindBar(QWidget* parent, bool statusButtons, bool unreported, std::function<QDate()> today) : QWidget(parent)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    m_firstRow = new QHBoxLayout;
    m_firstRow->setSpacing(spacing);
    rows->addLayout(m_firstRow);
    m_secondRow = new QHBoxLayout;
    m_secondRow->setSpacing(spacing);
    rows->addLayout(m_secondRow);
    auto* layout = m_firstRow;

    m_text = new QLineEdit(this);
    m_text->setPlaceholderText(QStringLiteral(u"Keresés"));
    m_text->setClearButtonEnabled(true);
    m_text->installEventFilter(this);
    layout->addWidget(m_text, 1);
    connect(m_text, &QLineEdit::textChanged, this, [this] {
        if (!m_quiet)
            emit criteriaChanged();
    });

    if (statusButtons) {
        auto* group = new QButtonGroup(this);
        // "Mind" last on screen, as the widest choice, but first in StatusGroup.
        for (int i : {1, 2, 3, 4, 0}) {
            // A button left out keeps its place in m_status as a null pointer, so each use of the
            // array tests for null.
            if (i == int(StatusGroup::Unreported) && !unreported)
                continue;
            auto* button = new QToolButton(this);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setText(QString::fromUtf8(statusTexts[i]));
            group->addButton(button, i);
            layout->addWidget(button);
            m_status[size_t(i)] = button;
        }
        m_status[0]->setChecked(true);
        // idClicked follows clicks only, not setChecked, so checking "Mind" from code emits
        // nothing here.
        connect(group, &QButtonGroup::idClicked, this, [this] {
            if (!m_quiet)
                emit criteriaChanged();
        });
    }

    // The date range and the labels: beside the rest while the bar is wide enough, else on a second line.
    m_more = new QWidget(this);
    auto* more = new QHBoxLayout(m_more);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(spacing);
    more->addWidget(new QLabel(QStringLiteral(u"Dátum:"), m_more));
    m_dates = new DateRangeEdit(m_more, std::move(today));
    // In the date boxes the filter handles Esc alone; Enter still reaches the box, which then
    // finishes its day.
    m_dates->from().textBox().installEventFilter(this);
    m_dates->to().textBox().installEventFilter(this);
    connect(m_dates, &DateRangeEdit::rangeChanged, this, [this] {
        if (!m_quiet)
            emit criteriaChanged();
    });
    more->addWidget(m_dates);
    m_count = new QLabel(m_more);
    more->addWidget(m_count);
    m_loaded = new QLabel(m_more);
    more->addWidget(m_loaded);
    m_note = new QLabel(m_more);
    more->addWidget(m_note);
    more->addStretch();
    layout->addWidget(m_more);

    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setText(QStringLiteral(u"✕"));
    m_close->setToolTip(QStringLiteral(u"Bezárás (Esc)"));
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeRequested);
    layout->addWidget(m_close);
}

int FindBar::oneLineWidth() const
{
    const QMargins margins = layout()->contentsMargins();
    // Two gaps separate text, date part and close button, and each status button adds one. Five
    // buttons make 7 gaps, 28 pixels at a spacing of 4.
    int width = margins.left() + margins.right() + m_text->sizeHint().width() + m_more->sizeHint().width()
                + m_close->sizeHint().width() + 2 * spacing;
    for (const QToolButton* button : m_status) {
        if (button)
            width += button->sizeHint().width() + spacing;
    }
    return width;
}

void FindBar::arrangeRows()
{
    const bool oneLine = width() >= oneLineWidth();
    // indexOf gives -1 when the part is not in the first row. Stopping when it is already in the
    // right place keeps a resize from causing another layout round.
    if (oneLine == (m_firstRow->indexOf(m_more) >= 0))
        return;
    // Removing it from a layout that does not hold it has no effect, so both can be asked without
    // checking.
    m_firstRow->removeWidget(m_more);
    m_secondRow->removeWidget(m_more);
    // Inserted before the close button, which thus stays at the right end.
    if (oneLine)
        m_firstRow->insertWidget(m_firstRow->indexOf(m_close), m_more);
    else
        m_secondRow->addWidget(m_more);
    // The page lays the bar out by its height hint, which has just changed.
    updateGeometry();
}

void FindBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeRows();
}

FilterCriteria FindBar::criteria() const
{
    FilterCriteria c;
    c.text = m_text->text();
    for (size_t i = 0; i < m_status.size(); ++i) {
        // Without status buttons nothing matches, and the status keeps its default from
        // FilterCriteria.
        if (m_status[i] && m_status[i]->isChecked())
            c.status = StatusGroup(i);
    }
    c.from = m_dates->range().from;
    c.to = m_dates->range().to;
    return c;
}

void FindBar::clear()
{
    // Needed for the text and the dates: clearing the text emits textChanged, and setRange emits
    // rangeChanged even when the range was already empty.
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    m_text->clear();
    if (m_status[0])
        m_status[0]->setChecked(true);
    m_dates->setRange({});
}

void FindBar::showCounts(int shown, int total, const StatusCounts& counts, int inside, const QString& insideWords)
{
    QString text = QStringLiteral("%1 / %2 sor").arg(shown).arg(total);
    if (inside > 0)
        text += QStringLiteral(u", ebből %1 sor %2").arg(inside).arg(insideWords);
    m_count->setText(text);
    // Widths depend on the total alone, so they are settled before the counts are written.
    fixButtonWidths(total);
    // A count still being made shows as such, never as a part of itself.
    for (size_t i = 0; i < m_status.size(); ++i) {
        if (m_status[i]) {
            const int count = counts.of(StatusGroup(i));
            m_status[i]->setText(buttonText(i, count < 0 ? QStringLiteral(u"…") : QString::number(count)));
        }
    }
    // The new label texts may change the width the bar needs, so the rows are arranged without
    // waiting for a resize.
    arrangeRows();
}

void FindBar::fixButtonWidths(int total)
{
    // A total of 340 gives 3 digits, and room is kept for three of the widest digit. Zero still
    // counts as one digit, so the first call always sets the widths, as m_widthsDigits starts at
    // 0.
    const int digits = int(QString::number(std::max(total, 0)).size());
    if (digits == m_widthsDigits)
        return;
    m_widthsDigits = digits;
    for (size_t i = 0; i < m_status.size(); ++i) {
        QToolButton* button = m_status[i];
        if (!button)
            continue;
        // The widest digit, as many times as the most rows have digits.
        const QFontMetrics metrics(button->font());
        // Digits may differ in width in some fonts, so each is measured.
        QChar widest = u'0';
        for (QChar digit = u'1'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
            if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
                widest = digit;
        }
        const QString kept = button->text();
        // Lifts the limits left by the previous setFixedWidth before measuring anew.
        button->setMinimumWidth(0);
        button->setMaximumWidth(QWIDGETSIZE_MAX);
        button->setText(buttonText(i, QString(digits, widest)));
        // Measured with the sample text in place; the button's real text is put back right after.
        button->setFixedWidth(button->sizeHint().width());
        button->setText(kept);
    }
}

void FindBar::showLoaded(const QString& text) { m_loaded->setText(text); }

void FindBar::showNote(const QString& text)
{
    m_noteText = text;
    m_note->setText(text);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Esc closes the bar from any of the three boxes, but only without a modifier key.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            emit closeRequested();
            return true;
        }
        // Enter is accepted with any modifiers, as the one on the number pad carries a keypad
        // modifier. Returning true keeps the key from the text box.
        if (watched == m_text && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                  || (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier))) {
            emit toList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Keeps a text box and a popup calendar in step with one stored day. Every change, typed, picked
 * or set by code, ends up as text in the box, whose textChanged signal leads to typed(). That is
 * where the text is parsed, the colour chosen, the day stored and dateChanged emitted, so the
 * signal has a single source. The calendar exists only while its popup is open.
 */
#include "lists/DateField.h"

#include "rows/DateRange.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const char* const hint = "Például: 2024. 06. 01. (vagy 2024.06.01, 2024-06-01)";

} // namespace

DateField::DateField(QWidget* parent, std::function<QDate()> today) : QWidget(parent), m_today(std::move(today))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_text = new QLineEdit(this);
    m_text->setClearButtonEnabled(true);
    m_text->setPlaceholderText(QStringLiteral(u"–"));
    m_text->setToolTip(QString::fromUtf8(hint));
    // Room for the longest form and the clear button.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(QStringLiteral("2024. 06. 01.")) + 2 * m_text->fontMetrics().height());
    layout->addWidget(m_text);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setAutoRaise(true);
    m_button->setToolTip(QStringLiteral(u"Naptár"));
    // The button takes no focus, so a click on it leaves the cursor where it was.
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &DateField::openCalendar);
    connect(m_text, &QLineEdit::textChanged, this, &DateField::typed);
    // A finished day reads in the one form it is shown in.
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        // Text that is no day stays as typed, for the user to correct. Rewriting a valid day runs
        // typed() again, but the day is the same and no signal follows.
        if (m_textIsDay && m_text->text() != dayText(m_date))
            m_text->setText(dayText(m_date));
    });
}

void DateField::typed(const QString& text)
{
    const std::optional<QDate> day = parseDay(text);
    showTextIsDay(day.has_value());
    // The same day typed in another form is no change. The day is stored before the signal, so
    // receivers that call date() get the new one.
    if (day && *day != m_date) {
        m_date = *day;
        emit dateChanged();
    }
}

void DateField::showTextIsDay(bool isDay)
{
    if (isDay == m_textIsDay)
        return;
    m_textIsDay = isDay;
    QPalette palette = m_text->palette();
    // The normal colour is read from this widget's palette, because the box's own may hold the red
    // at this point.
    palette.setColor(QPalette::Text, isDay ? QWidget::palette().color(QPalette::Text) : QColor(0xb0, 0, 0));
    m_text->setPalette(palette);
    m_text->setToolTip(isDay ? QString::fromUtf8(hint)
                             : QStringLiteral(u"Ez nem dátum; a szűrés az előző napot használja. ") + QString::fromUtf8(hint));
}

void DateField::setDate(QDate day)
{
    // Setting the stored day again over red text restores the normal colour without dateChanged,
    // since only the text differed.
    m_text->setText(dayText(day)); // tells typed(), which tells the change
}

void DateField::openCalendar()
{
    // At most one popup exists. The QPointer is null after a closed popup has deleted itself, and
    // deleting null does nothing.
    delete m_popup;
    m_popup = new QMenu(this);
    m_popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendar = new QCalendarWidget(m_popup);
    calendar->setGridVisible(true);
    const QDate shown = m_date.isValid() ? m_date : m_today();
    calendar->setSelectedDate(shown);
    calendar->setCurrentPage(shown.year(), shown.month());
    connect(calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
        setDate(day);
        m_popup->close();
    });
    // Enter on a day arrives here, a mouse click through the signal above.
    connect(calendar, &QCalendarWidget::activated, this, [this](QDate day) {
        setDate(day);
        m_popup->close();
    });
    auto* action = new QWidgetAction(m_popup);
    action->setDefaultWidget(calendar);
    m_popup->addAction(action);
    // Returns at once; the chosen day comes later through the two connections.
    m_popup->popup(mapToGlobal(QPoint(0, height())));
    calendar->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget* DateField::calendar() const
{
    return m_popup ? m_popup->findChild<QCalendarWidget*>() : nullptr;
}

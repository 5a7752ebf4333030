/*
 * Joins a box of preset ranges and two date fields into one range. The fields hold the range
 * itself; the box only fills them or names what they contain. Changes of either field meet in
 * endChanged, which updates the box and then emits rangeChanged.
 */
#include "lists/DateRangeEdit.h"

#include "lists/DateField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

DateRangeEdit::DateRangeEdit(QWidget* parent, std::function<QDate()> today) : QWidget(parent), m_today(std::move(today))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_presets = new QComboBox(this);
    // Shown while both ends are open.
    m_presets->setPlaceholderText(QStringLiteral(u"Bármikor"));
    // Entries are added in the order of DatePreset, so an index in the box converts directly to a
    // preset and back.
    for (int i = 0; i < datePresetCount; ++i)
        m_presets->addItem(presetName(DatePreset(i)));
    m_presets->setCurrentIndex(-1);
    m_presets->setToolTip(QStringLiteral(u"Időszak"));
    layout->addWidget(m_presets);
    m_from = new DateField(this, m_today);
    layout->addWidget(m_from);
    layout->addWidget(new QLabel(QStringLiteral(u"–"), this));
    m_to = new DateField(this, m_today);
    layout->addWidget(m_to);
    m_from->textBox().setToolTip(QStringLiteral(u"Ettől a naptól; ") + m_from->textBox().toolTip());
    m_to->textBox().setToolTip(QStringLiteral(u"Eddig a napig; ") + m_to->textBox().toolTip());

    // activated is emitted for the user's choices only, so showPreset can set the index without
    // coming back to choose().
    connect(m_presets, &QComboBox::activated, this, &DateRangeEdit::choose);
    connect(m_from, &DateField::dateChanged, this, &DateRangeEdit::endChanged);
    connect(m_to, &DateField::dateChanged, this, &DateRangeEdit::endChanged);
}

DayRange DateRangeEdit::range() const { return {m_from->date(), m_to->date()}; }

void DateRangeEdit::setRange(const DayRange& range)
{
    {
        // Holds back the signals of the two fields. The block must end before endChanged is
        // called, which would otherwise return at once. rangeChanged then goes out exactly once,
        // even if neither end moved.
        const QScopedValueRollback<bool> setting(m_setting, true);
        m_from->setDate(range.from);
        m_to->setDate(range.to);
    }
    endChanged();
}

void DateRangeEdit::choose(int index)
{
    const auto preset = DatePreset(index);
    // Picking this entry leaves the range alone and takes the user to the first field to type.
    if (preset == DatePreset::Custom) {
        m_from->textBox().setFocus(Qt::OtherFocusReason);
        m_from->textBox().selectAll();
        return;
    }
    setRange(presetRange(preset, m_today()));
}

void DateRangeEdit::endChanged()
{
    if (m_setting)
        return;
    showPreset();
    emit rangeChanged();
}

// The choice names the range the ends make, whichever way they were set.
void DateRangeEdit::showPreset()
{
    const DayRange now = range();
    // Only a range open at both ends gets -1, which shows the placeholder; with one end set,
    // presetOf decides.
    m_presets->setCurrentIndex(!now.from.isValid() && !now.to.isValid() ? -1 : int(presetOf(now, m_today())));
}

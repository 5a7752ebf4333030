#include "FindBar.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

// A date edit at this day shows no date: that end of the range is open.
const QDate noDate(2000, 1, 1);

const char* const statusTexts[] = {"Mind", "Kész", "Elutasítva", "Feldolgozás alatt"};

} // namespace

FindBar::FindBar(QWidget* parent, bool statusButtons) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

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
        for (int i : {1, 2, 3, 0}) {
            auto* button = new QToolButton(this);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setText(QString::fromUtf8(statusTexts[i]));
            group->addButton(button, i);
            layout->addWidget(button);
            m_status[size_t(i)] = button;
        }
        m_status[0]->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [this] {
            if (!m_quiet)
                emit criteriaChanged();
        });
    }

    layout->addWidget(new QLabel(QStringLiteral(u"Dátum:"), this));
    m_from = dateEdit();
    layout->addWidget(m_from);
    layout->addWidget(new QLabel(QStringLiteral(u"–"), this));
    m_to = dateEdit();
    layout->addWidget(m_to);

    m_count = new QLabel(this);
    layout->addWidget(m_count);
    m_loaded = new QLabel(this);
    layout->addWidget(m_loaded);

    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setText(QStringLiteral(u"✕"));
    close->setToolTip(QStringLiteral(u"Bezárás (Esc)"));
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
    layout->addWidget(close);
}

QDateEdit* FindBar::dateEdit()
{
    auto* edit = new QDateEdit(this);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(noDate);
    edit->setSpecialValueText(QStringLiteral(u"–"));
    edit->setDate(noDate);
    edit->installEventFilter(this);
    connect(edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_quiet)
            emit criteriaChanged();
    });
    return edit;
}

FilterCriteria FindBar::criteria() const
{
    FilterCriteria c;
    c.text = m_text->text();
    for (size_t i = 0; i < m_status.size(); ++i) {
        if (m_status[i] && m_status[i]->isChecked())
            c.status = StatusGroup(i);
    }
    if (m_from->date() != noDate)
        c.from = m_from->date();
    if (m_to->date() != noDate)
        c.to = m_to->date();
    return c;
}

void FindBar::clear()
{
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    m_text->clear();
    if (m_status[0])
        m_status[0]->setChecked(true);
    m_from->setDate(noDate);
    m_to->setDate(noDate);
}

void FindBar::showCounts(int shown, int total, const StatusCounts& counts)
{
    m_count->setText(QStringLiteral("%1 / %2 sor").arg(shown).arg(total));
    for (size_t i = 0; i < m_status.size(); ++i) {
        if (m_status[i])
            m_status[i]->setText(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(statusTexts[i])).arg(counts.of(StatusGroup(i))));
    }
}

void FindBar::showLoaded(const QString& text) { m_loaded->setText(text); }

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            emit closeRequested();
            return true;
        }
        if (watched == m_text && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                  || (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier))) {
            emit toList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

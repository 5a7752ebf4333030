/*
 * Typing in the line starts a search through the pane's TextFind, whose changed signal comes back
 * to refresh the count and, once per search, to select the current match in the pane. Keys pressed
 * in the pane or in the text box pass through eventFilter(), which turns them into opening,
 * stepping or closing. Stepping picks among the matches found so far and starts no search. Closing
 * clears the matches but keeps the typed text for the next opening.
 */
#include "controls/PaneFind.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

PaneFind::PaneFind(const Pane& pane) : QFrame(&pane.widget), m_pane(pane)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(4);
    m_text = new QLineEdit(this);
    m_text->setPlaceholderText(QStringLiteral(u"Keresés a szövegben"));
    m_text->setClearButtonEnabled(true);
    layout->addWidget(m_text, 1);
    m_count = new QLabel(this);
    layout->addWidget(m_count);
    const struct {
        QString text;
        QString tip;
        int step; // 0: closes
    } buttons[] = {
        {QStringLiteral(u"▲"), QStringLiteral(u"Előző találat (Shift+F3)"), -1},
        {QStringLiteral(u"▼"), QStringLiteral(u"Következő találat (F3, Enter)"), 1},
        {QStringLiteral(u"✕"), QStringLiteral(u"Bezárás (Esc)"), 0},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(b.text);
        button->setToolTip(b.tip);
        const int step = b.step;
        connect(button, &QToolButton::clicked, this, [this, step] { step ? go(step) : closeFind(); });
        layout->addWidget(button);
    }
    hide();

    connect(m_text, &QLineEdit::textChanged, this, [this] { search(); });
    connect(&m_pane.find, &TextFind::changed, this, [this] { searchChanged(); });
    // Both are watched because a key goes to the widget with the focus; the pane also reports its
    // resizes here.
    m_pane.widget.installEventFilter(this);
    m_text->installEventFilter(this);
}

void PaneFind::openFind()
{
    // Read before show(), which makes isOpen() true. A line opened again searches its kept text
    // anew, since closing cleared the matches; one already open only gets the focus back.
    const bool opening = !isOpen();
    show();
    raise();
    placeOverPane();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
    if (opening)
        search();
}

void PaneFind::closeFind()
{
    if (!isOpen())
        return;
    // Asked before hide(), which takes the focus from the text box. Focus that was elsewhere stays
    // there.
    const bool hadFocus = m_text->hasFocus();
    hide();
    m_pane.find.clear();
    if (hadFocus)
        m_pane.widget.setFocus(Qt::ShortcutFocusReason);
}

void PaneFind::search()
{
    if (!isOpen())
        return;
    // Set before the search starts, so that a match signalled from within find() is already
    // followed.
    m_follow = true;
    m_pane.find.find(m_fold.fold(m_text->text()),
                     [fold = &m_fold](std::string& out, char32_t c) { fold->appendChar(out, c); }, m_pane.cursor());
}

void PaneFind::searchChanged()
{
    const TextFind& find = m_pane.find;
    // Only the first current match moves the pane; later changes of the same search just update
    // the count.
    if (m_follow && find.current() >= 0) {
        m_follow = false;
        const TextRange match = find.matches()[size_t(find.current())];
        m_pane.select(match.from, match.to);
    }
    m_count->setText(countText());
}

void PaneFind::go(int step)
{
    TextFind& find = m_pane.find;
    const int count = int(find.matches().size());
    if (count == 0)
        return;
    // With no current match, either direction starts at the first. From index 4 of 5, a step of 1
    // gives 5, which becomes 0 after a finished search but stays 4 during a running one.
    int index = find.current() < 0 ? 0 : find.current() + step;
    // Round the end once every match is known; while the search runs, the last one found waits.
    if (index >= count)
        index = find.searching() ? count - 1 : 0;
    else if (index < 0)
        index = find.searching() ? 0 : count - 1;
    // A step taken by hand cancels the pending jump, which would otherwise select a match again on
    // the next change.
    m_follow = false;
    find.setCurrent(index);
    const TextRange match = find.matches()[size_t(index)];
    m_pane.select(match.from, match.to);
}

QString PaneFind::countText() const
{
    const TextFind& find = m_pane.find;
    if (!find.active())
        return {};
    const QString more = find.searching() ? QStringLiteral(u"…") : QString();
    if (find.matches().empty())
        return find.searching() ? more : QStringLiteral(u"Nincs találat");
    return QStringLiteral(u"%1 / %2%3 találat").arg(find.current() + 1).arg(find.matches().size()).arg(more);
}

PaneFind::Key PaneFind::keyOf(QObject* watched, const QKeyEvent& event) const
{
    const bool inText = watched == m_text;
    if (event.matches(QKeySequence::Find))
        return Key::Find;
    // Tested after Find, the one key that works while the line is closed; the rest then go on to
    // the pane.
    if (!isOpen())
        return Key::None;
    if (event.matches(QKeySequence::FindNext))
        return Key::Next;
    if (event.matches(QKeySequence::FindPrevious))
        return Key::Previous;
    if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier)
        return Key::Close;
    if (inText && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter))
        return event.modifiers() & Qt::ShiftModifier ? Key::Previous : Key::Next;
    return Key::None;
}

bool PaneFind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == &m_pane.widget) {
        placeOverPane();
        return false;
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const Key key = keyOf(watched, *static_cast<QKeyEvent*>(event));
    if (key == Key::None)
        return false;
    // The pane's own keys before the page's: Ctrl+F there opens the list's find bar.
    event->accept();
    // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
    // shortcut. The action waits for that press, so it runs once.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    switch (key) {
    case Key::Find: openFind(); break;
    case Key::Next: go(1); break;
    case Key::Previous: go(-1); break;
    case Key::Close: closeFind(); break;
    case Key::None: break;
    }
    return true;
}

void PaneFind::placeOverPane()
{
    const QRect area = m_pane.widget.viewport()->geometry();
    // At least 340 wide, unless the pane is narrower: a viewport of 300 gives 296, leaving 2
    // pixels free on each side.
    const int width = std::min(area.width() - 4, std::max(sizeHint().width(), 340));
    const int height = sizeHint().height();
    setGeometry(area.right() - 1 - width, area.top() + 2, width, height);
}

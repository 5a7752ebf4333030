/*
 * Searches the pane's text in chunks on a zero-interval timer, so other events are handled between
 * turns. find() and restart() drop the old results and start the timer; runTurn() then runs step()
 * through the budget, picks a current match if there is none and emits changed() when something is
 * new. The needle is compared with folded bytes, and two index tables lead each hit back to units
 * of the text.
 */
#include "textview/TextFind.h"

#include <algorithm>

TextFind::TextFind(const PaneText& text) : m_text(text)
{
    m_turns.setInterval(0);
    connect(&m_turns, &QTimer::timeout, this, [this] {
        if (runTurn())
            m_turns.stop();
    });
}

void TextFind::find(std::string needle, Fold fold, qsizetype origin)
{
    m_needle = std::move(needle);
    m_fold = std::move(fold);
    restart(origin);
}

void TextFind::restart(qsizetype origin)
{
    m_origin = origin;
    m_searched = 0;
    m_matches.clear();
    m_current = -1;
    m_done = !active();
    if (m_done)
        m_turns.stop();
    else
        m_turns.start();
    emit changed();
}

bool TextFind::runTurn()
{
    if (m_done)
        return true;
    const size_t before = m_matches.size();
    m_done = m_budget.stepsDone([this] { return step(); });
    // A match around the origin counts too: with origin 12, [10, 15) becomes current.
    if (m_current < 0) {
        const size_t next = firstEndingAfter(m_origin);
        if (next < m_matches.size())
            m_current = int(next);
        else if (m_done && !m_matches.empty())
            m_current = 0; // none after the origin: the first one, as a find wraps round
    }
    if (m_done || m_matches.size() != before)
        emit changed();
    return m_done;
}

bool TextFind::step()
{
    const qsizetype size = m_text.size();
    const qsizetype from = m_searched;
    if (from >= size)
        return true;
    const qsizetype to = m_text.boundaryAtOrBefore(std::min(size, from + stepUnits));
    // A match that starts before `to` may end beyond it: each character folds to one byte at
    // least, and takes four units at most.
    const auto lookahead = qsizetype(m_needle.size()) * 4 + 4;
    const qsizetype reach = to >= size ? size : std::max(to, m_text.boundaryAtOrBefore(std::min(size, to + lookahead)));
    const QString chunk = m_text.decode(from, reach, &m_offsets);

    m_folded.clear();
    m_sources.clear();
    for (int i = 0; i < chunk.size();) {
        char32_t c = chunk[i].unicode();
        int units = 1;
        if (chunk[i].isHighSurrogate() && i + 1 < chunk.size() && chunk[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(chunk[i], chunk[i + 1]);
            units = 2;
        }
        m_fold(m_folded, c);
        // Only the new bytes get `i`: a character folded to two bytes has two entries, one folded
        // to nothing has none.
        m_sources.resize(m_folded.size(), i);
        i += units;
    }
    // The end entry lets a match on the last folded byte look up where it ends.
    m_sources.push_back(int(chunk.size()));

    const std::string_view folded(m_folded);
    for (size_t at = folded.find(m_needle); at != std::string_view::npos; at = folded.find(m_needle, at)) {
        const int first = m_sources[at];
        const qsizetype start = from + m_offsets[size_t(first)];
        // The next step starts at `to` and finds this match itself; kept here, it would be listed
        // twice.
        if (start >= to)
            break;
        // The match ends with the character of its last byte; the next one starts after it.
        at += m_needle.size();
        // If one character folds to "ss" and the needle is "s", the second byte is skipped, so the
        // character is matched once.
        const int last = m_sources[at - 1];
        while (at < m_folded.size() && m_sources[at] == last)
            ++at;
        m_matches.push_back({start, from + m_offsets[size_t(m_sources[at])]});
    }
    m_searched = to;
    return to >= size;
}

size_t TextFind::firstEndingAfter(qsizetype pos) const
{
    return size_t(std::upper_bound(m_matches.begin(), m_matches.end(), pos,
                                   [](qsizetype p, const TextRange& match) { return p < match.to; })
                  - m_matches.begin());
}

void TextFind::setCurrent(int index)
{
    // -1 is accepted, but while a search runs the next turn may pick a match again.
    if (index == m_current || index < -1 || index >= int(m_matches.size()))
        return;
    m_current = index;
    emit changed();
}

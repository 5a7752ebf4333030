/*
 * Records line starts in ascending order as the scan moves forward; m_scanned tells how far they
 * can be relied on. Lookups read the recorded part, so callers extend it first with scan or reach.
 */
#include "textview/LineIndex.h"

#include <algorithm>

namespace {

const qsizetype cachedUnits = qsizetype(64) << 10;

} // namespace

void LineIndex::reset()
{
    m_starts.assign(1, 0);
    m_scanned = 0;
}

bool LineIndex::scan(qsizetype budget)
{
    const qsizetype limit = std::min(m_text.size(), m_scanned + std::max<qsizetype>(budget, 1));
    // Both breaks are looked for in a piece that stays in the processor's cache meanwhile, so
    // that the text is read from memory once.
    while (m_scanned < limit)
        scanTo(std::min(limit, m_scanned + cachedUnits));
    return !complete();
}

void LineIndex::scanTo(qsizetype limit)
{
    const qsizetype size = m_text.size();
    qsizetype pos = m_scanned;
    // A search that finds nothing returns the limit, which therefore stands for "no more of this
    // break".
    qsizetype cr = m_text.find('\r', pos, limit);
    qsizetype lf = m_text.find('\n', pos, limit);
    while (pos < limit) {
        const qsizetype brk = std::min(cr, lf);
        if (brk == limit) {
            pos = limit;
            break;
        }
        pos = brk + 1;
        // The LF may lie just past the limit; it is taken here and m_scanned moves beyond it, so
        // the next piece does not count it as another line.
        if (brk == cr && pos < size && m_text.unitAt(pos) == '\n')
            ++pos;
        m_starts.push_back(pos);
        if (cr < pos)
            cr = m_text.find('\r', pos, limit);
        if (lf < pos)
            lf = m_text.find('\n', pos, limit);
    }
    m_scanned = std::max(pos, limit);
}

bool LineIndex::reach(qsizetype line)
{
    while (line >= knownLines() && !complete())
        scan(1 << 20);
    return line < knownLines();
}

qsizetype LineIndex::lineEnd(qsizetype line) const
{
    if (line + 1 >= knownLines())
        return m_text.size();
    const qsizetype next = m_starts[size_t(line + 1)];
    // The comparison with the line's start also keeps a text that opens with LF from being read at
    // -1.
    const bool crlf = m_text.unitAt(next - 1) == '\n' && next - 2 >= m_starts[size_t(line)]
        && m_text.unitAt(next - 2) == '\r';
    return next - (crlf ? 2 : 1);
}

qsizetype LineIndex::lineOf(qsizetype pos) const
{
    return qsizetype(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin()) - 1;
}

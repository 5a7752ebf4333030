/*
 * Converts between positions in a pane's text and UTF-16 offsets that count a CR LF once. m_blocks
 * holds the offset at the start of each block counted so far; both directions extend it through
 * countBlock() as far as they need, then count within a single block. After the text changes,
 * reset() must come before the next query, or old counts are used.
 */
#include "textview/TextOffsets.h"

#include <algorithm>

namespace {

const qsizetype blockUnits = 4096;

} // namespace

qsizetype TextOffsets::blockStart(qsizetype block) const
{
    return m_text.boundaryAtOrBefore(block * blockUnits);
}

bool TextOffsets::isJoinedLf(qsizetype pos) const
{
    return pos > 0 && pos < m_text.size() && m_text.unitAt(pos) == '\n' && m_text.unitAt(pos - 1) == '\r';
}

qsizetype TextOffsets::countBetween(qsizetype from, qsizetype to) const
{
    qsizetype count = m_text.utf16Length(from, to);
    // utf16Length() counted both CR and LF: "a\r\nb" gives 4, less 1 is 3.
    for (qsizetype lf = m_text.find('\n', from, to); lf < to; lf = m_text.find('\n', lf + 1, to))
        count -= isJoinedLf(lf) ? 1 : 0;
    return count;
}

bool TextOffsets::countBlock()
{
    const qsizetype last = qsizetype(m_blocks.size()) - 1;
    const qsizetype from = blockStart(last);
    if (from >= m_text.size())
        return false;
    m_blocks.push_back(m_blocks.back() + countBetween(from, blockStart(last + 1)));
    return true;
}

qsizetype TextOffsets::offsetOf(qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, m_text.size());
    const qsizetype block = pos / blockUnits;
    while (qsizetype(m_blocks.size()) <= block && countBlock()) {
    }
    return m_blocks[size_t(block)] + countBetween(blockStart(block), pos);
}

qsizetype TextOffsets::positionOf(qsizetype offset)
{
    offset = std::max<qsizetype>(0, offset);
    while (m_blocks.back() <= offset && countBlock()) {
    }
    const qsizetype block = qsizetype(std::upper_bound(m_blocks.begin(), m_blocks.end(), offset) - m_blocks.begin()) - 1;
    qsizetype pos = blockStart(block);
    qsizetype at = m_blocks[size_t(block)];
    while (pos < m_text.size()) {
        int units = 1;
        const qsizetype next = m_text.characterEnd(pos, units);
        // Adding nothing, the LF is passed even when `offset` is already reached: in "a\r\nb",
        // offset 2 gives position 3.
        if (isJoinedLf(pos))
            units = 0;
        else if (at + units > offset)
            break;
        at += units;
        pos = next;
    }
    return pos;
}

// Offsets into a pane's text as assistive tools count them: UTF-16 units of the text as
// shown, its lines joined by "\n" (a CR LF is one). Counted once per text, and only as far
// as asked, so that a place near the start of a long text costs little.
#pragma once

#include "textview/PaneText.h"

#include <vector>

class TextOffsets {
public:
    explicit TextOffsets(const PaneText& text) : m_text(text) {}
    // Forgets the counts: the text has changed.
    void reset() { m_blocks.assign(1, 0); }

    // The offset of the text's end.
    qsizetype count() { return offsetOf(m_text.size()); }
    // The offset of a position of the text, a boundary.
    qsizetype offsetOf(qsizetype pos);
    // The position at `offset`, within the text; an offset inside a character gives the
    // character's start, one between CR and LF the start of the next line.
    qsizetype positionOf(qsizetype offset);

private:
    qsizetype blockStart(qsizetype block) const;
    // Offsets from `from` to `to`, both boundaries.
    qsizetype countBetween(qsizetype from, qsizetype to) const;
    bool isJoinedLf(qsizetype pos) const; // the LF of a CR LF, no character of its own
    // Counts one more block; false once the text's end is counted.
    bool countBlock();

    const PaneText& m_text;
    std::vector<qsizetype> m_blocks{0}; // the offset of each counted block's start
};

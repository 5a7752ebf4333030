// Where the lines of a pane's text start, found only as far as they are needed.
// CR LF, a lone CR and a lone LF each end a line.
#pragma once

#include "textview/PaneText.h"

#include <vector>

class LineIndex {
public:
    explicit LineIndex(const PaneText& text) : m_text(text) {}
    // Forgets every line: the text has changed.
    void reset();

    bool complete() const { return m_scanned >= m_text.size(); }
    // Every break before this position is counted.
    qsizetype scanned() const { return m_scanned; }
    // Lines whose start is known; all of them once complete.
    qsizetype knownLines() const { return qsizetype(m_starts.size()); }
    // Looks at no more than `budget` further units; true while some remain.
    bool scan(qsizetype budget);
    void scanAll() { scan(m_text.size()); }
    // Scans until `line` starts or the text ends; false when there is no such line.
    bool reach(qsizetype line);

    qsizetype lineStart(qsizetype line) const { return m_starts[size_t(line)]; }
    // Whether the end of a known line is known, that is, the next line or the text's end.
    bool endKnown(qsizetype line) const { return line + 1 < knownLines() || complete(); }
    // Where the line ends, before its break; its end must be known.
    qsizetype lineEnd(qsizetype line) const;
    // The known line that holds `pos`.
    qsizetype lineOf(qsizetype pos) const;

private:
    // Counts the breaks before `limit`, which lies beyond scanned().
    void scanTo(qsizetype limit);

    const PaneText& m_text;
    std::vector<qsizetype> m_starts{0};
    qsizetype m_scanned = 0; // every break before this is counted
};

// A status answer as lines of Hungarian text, top to bottom as the decoded view shows them.
#pragma once

#include "nav/Outcome.h"
#include "nav/StatusAnswer.h"

#include <QString>
#include <optional>
#include <vector>

namespace nav {

struct DecodedLine {
    DecodedLine(int indent, QString text, std::optional<Outcome> outcome = {}, bool title = false)
        : indent(indent), text(std::move(text)), outcome(outcome), title(title)
    {
    }

    bool operator==(const DecodedLine& other) const
    {
        return indent == other.indent && text == other.text && outcome == other.outcome && title == other.title;
    }

    int indent; // steps of `indentWidth` spaces
    QString text;
    std::optional<Outcome> outcome; // a line that states an outcome: coloured, with its icon
    bool title;                     // the answer's own outcome, first of all
};

std::vector<DecodedLine> decodedLines(const StatusAnswer& answer);

// The lines as plain text, indented with spaces, one per line.
QString plainText(const std::vector<DecodedLine>& lines);

// How many spaces one indent step is.
constexpr int indentWidth = 4;

} // namespace nav

// Every place of a pane's text that reads as a needle, found in steps between events, so that
// even a 16 MiB text leaves the window answering. Text and needle are compared in a folded
// form that the caller gives (letter case and accents aside, as the lists' find bar reads).
#pragma once

#include "textview/PaneText.h"
#include "textview/TurnBudget.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

// [from, to) in units of a pane's text.
struct TextRange {
    qsizetype from = 0;
    qsizetype to = 0;
    bool operator==(const TextRange& other) const { return from == other.from && to == other.to; }
};

class TextFind : public QObject {
    Q_OBJECT
public:
    // Appends the folded form of one character, as UTF-8.
    using Fold = std::function<void(std::string& out, char32_t c)>;
    // Units of the text looked at in one step.
    static constexpr qsizetype stepUnits = qsizetype(64) << 10;

    // `text` is read while a search runs: its owner restarts or clears the search when it changes.
    explicit TextFind(const PaneText& text);

    void setTurnBudget(TurnBudget budget) { m_budget = std::move(budget); }

    // Looks for `needle`, already folded, in the text folded by `fold`; an empty needle finds
    // nothing. The first match at or after `origin` becomes the current one.
    void find(std::string needle, Fold fold, qsizetype origin);
    // The same needle in the text as it is now, from its start.
    void restart(qsizetype origin = 0);
    void clear() { find({}, {}, 0); }

    bool active() const { return !m_needle.empty(); }
    bool searching() const { return active() && !m_done; }
    // One turn's steps; true once the whole text is searched. The event loop runs them by itself.
    bool runTurn();

    // The matches found so far, in the text's order, none overlapping.
    const std::vector<TextRange>& matches() const { return m_matches; }
    // The index of the first match that ends after `pos`.
    size_t firstEndingAfter(qsizetype pos) const;
    // The current match, -1 while there is none.
    int current() const { return m_current; }
    void setCurrent(int index);

    // How a view marks a match: the current one stronger than the rest.
    static QColor markBackground(bool current) { return current ? QColor(255, 160, 60) : QColor(255, 236, 140); }
    static QColor markText() { return Qt::black; }

signals:
    // More matches, the search's end, or another current match.
    void changed();

private:
    bool step();

    const PaneText& m_text;
    TurnBudget m_budget;
    QTimer m_turns;
    std::string m_needle;
    Fold m_fold;
    qsizetype m_origin = 0;
    qsizetype m_searched = 0; // matches that start before this are found
    bool m_done = true;
    std::vector<TextRange> m_matches;
    int m_current = -1;
    // One step's text folded, and for each folded byte the index of the character it folds.
    std::string m_folded;
    std::vector<int> m_sources;
    std::vector<int> m_offsets;
};

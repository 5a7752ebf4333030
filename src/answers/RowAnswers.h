// Each row of a list with its answer in a digest, found once per read, so that the find bar
// tests a row without looking its kod up at every keystroke.
#pragma once

#include "nav/AnswerDigest.h"

#include <memory>
#include <vector>

namespace answers {

class RowAnswers {
public:
    // `kods`: each row's kod as the pane reads it, NULL as 0.
    RowAnswers(std::shared_ptr<const nav::AnswerDigest> digest, const std::vector<int>& kods);

    const nav::AnswerDigest& digest() const { return *m_digest; }
    // The answer of `row`, whose kod is `kod`. A row that held another kod when its answer was
    // found (the list has opened again since, with other rows) is looked up by its kod.
    const nav::DigestAnswer* find(int row, int kod) const
    {
        if (size_t(row) < m_rows.size() && m_rows[size_t(row)].kod == kod) {
            const int index = m_rows[size_t(row)].answer;
            return index < 0 ? nullptr : &m_digest->answer(index);
        }
        return m_digest->find(kod);
    }

private:
    struct Row {
        int kod;
        int answer; // its place in the digest, -1 for none
    };
    std::shared_ptr<const nav::AnswerDigest> m_digest;
    std::vector<Row> m_rows;
};

} // namespace answers

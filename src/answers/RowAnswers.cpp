/*
 * Looks each row's kod up once and keeps its place in the digest, in list order.
 */
#include "answers/RowAnswers.h"

namespace answers {

RowAnswers::RowAnswers(std::shared_ptr<const nav::AnswerDigest> digest, const std::vector<int>& kods)
    : m_digest(std::move(digest))
{
    m_rows.reserve(kods.size());
    for (const int kod : kods)
        m_rows.push_back({kod, m_digest->indexOf(kod)});
}

} // namespace answers

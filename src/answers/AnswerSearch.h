// The find bar's search inside the stored answers: a row is found by its answer's messages,
// their codes, texts and pointer values (the invoice numbers of a batch among them).
#pragma once

#include "answers/RowAnswers.h"
#include "nav/AnswerDigest.h"
#include "rows/FoldedTexts.h"

#include <functional>
#include <memory>
#include <string>

class TField;

namespace answers {

// The digest's texts folded once, each under its id in the digest.
std::shared_ptr<const FoldedTexts> foldTexts(const nav::AnswerDigest& digest);

// A test of rows by the answer of their `kod`, for one folded needle; none without answers.
std::function<bool(int row)> answerMatcher(const TField& kod, std::shared_ptr<const RowAnswers> answers,
                                           std::shared_ptr<const FoldedTexts> texts, const std::string& needle);

} // namespace answers

/*
 * Turns a digest's texts into folded ones and a needle into a row test, which goes from a row
 * through its answer to that answer's messages, whose code, text and value are ids into the folded
 * texts.
 */
#include "answers/AnswerSearch.h"

#include "db/Fields.h"

namespace answers {

std::shared_ptr<const FoldedTexts> foldTexts(const nav::AnswerDigest& digest)
{
    const TextFold fold;
    auto texts = std::make_shared<FoldedTexts>();
    // Adding in rising id order is what makes the ids agree with the digest's.
    for (int id = 0; id < digest.textCount(); ++id)
        texts->add(digest.text(quint32(id)), fold);
    texts->shrink();
    return texts;
}

std::function<bool(int row)> answerMatcher(const TField& kod, std::shared_ptr<const RowAnswers> answers,
                                           std::shared_ptr<const FoldedTexts> texts, const std::string& needle)
{
    if (!answers || !texts)
        return {};
    auto search = std::make_shared<FoldedTexts::Search>(*texts, needle);
    // `kod` is held by reference and must outlive the test; the shared pointers keep the rest
    // alive.
    return [&kod, answers, texts, search](int row) {
        // The pane reads a NULL kod as 0, and so does its answer here.
        const nav::DigestAnswer* answer = answers->find(row, kod.integerAt(row));
        if (!answer)
            return false;
        const nav::DigestMessage* first = answers->digest().messages(*answer);
        for (const nav::DigestMessage* m = first; m != first + answer->messages; ++m) {
            if (search->holds(m->code) || search->holds(m->text) || search->holds(m->value))
                return true;
        }
        return false;
    };
}

} // namespace answers

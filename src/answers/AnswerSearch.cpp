#include "answers/AnswerSearch.h"

#include "db/Fields.h"

namespace answers {

std::shared_ptr<const FoldedTexts> foldTexts(const nav::AnswerDigest& digest)
{
    const TextFold fold;
    auto texts = std::make_shared<FoldedTexts>();
    for (int id = 0; id < digest.textCount(); ++id)
        texts->add(digest.text(quint32(id)), fold);
    texts->shrink();
    return texts;
}

std::function<bool(int row)> answerMatcher(const TField& kod, std::shared_ptr<const nav::AnswerDigest> digest,
                                           std::shared_ptr<const FoldedTexts> texts, const std::string& needle)
{
    if (!digest || !texts)
        return {};
    auto search = std::make_shared<FoldedTexts::Search>(*texts, needle);
    return [&kod, digest, texts, search](int row) {
        // The pane reads a NULL kod as 0, and so does its answer here.
        const nav::DigestAnswer* answer = digest->find(kod.integerAt(row));
        if (!answer)
            return false;
        const nav::DigestMessage* first = digest->messages(*answer);
        for (const nav::DigestMessage* m = first; m != first + answer->messages; ++m) {
            if (search->holds(m->code) || search->holds(m->text) || search->holds(m->value))
                return true;
        }
        return false;
    };
}

} // namespace answers

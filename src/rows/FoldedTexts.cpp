/*
 * Keeps folded texts end to end in one buffer, found again by where each ends, while a Search
 * remembers its verdict for each text.
 */
#include "rows/FoldedTexts.h"

quint32 FoldedTexts::add(const QString& text, const TextFold& fold)
{
    m_buffer += fold.fold(text);
    m_ends.push_back(quint32(m_buffer.size()));
    return quint32(m_ends.size() - 1);
}

quint32 FoldedTexts::addBytes(std::string_view bytes, const TextFold& fold)
{
    fold.append(m_buffer, bytes);
    m_ends.push_back(quint32(m_buffer.size()));
    return quint32(m_ends.size() - 1);
}

std::string_view FoldedTexts::text(quint32 id) const
{
    if (id >= m_ends.size())
        return {};
    // With ends 3 and 8, text 1 starts at 3 and is 5 bytes long.
    const quint32 begin = id == 0 ? 0 : m_ends[id - 1];
    return std::string_view(m_buffer).substr(begin, m_ends[id] - begin);
}

void FoldedTexts::shrink()
{
    m_buffer.shrink_to_fit();
    m_ends.shrink_to_fit();
}

// Sized once: texts added afterwards lie beyond m_known, and holds answers false for them.
FoldedTexts::Search::Search(const FoldedTexts& texts, std::string needle)
    : m_texts(texts), m_needle(std::move(needle)), m_known(size_t(texts.count()), 0)
{
}

bool FoldedTexts::Search::holds(quint32 id)
{
    if (id >= m_known.size() || m_needle.empty())
        return false;
    quint8& known = m_known[id];
    if (known == 0)
        known = m_texts.text(id).find(m_needle) == std::string_view::npos ? 1 : 2;
    return known == 2;
}

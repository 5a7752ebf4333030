// Texts that rows hold beyond their cells (a stored answer's messages, an error log's whole
// text), folded once as the find bar folds, so that each distinct text is searched at most
// once per text typed however many rows share it.
#pragma once

#include "rows/TextFold.h"

#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

class FoldedTexts {
public:
    // Adds the folded form of `text`; returns its id, the count of texts added before it.
    quint32 add(const QString& text, const TextFold& fold);
    // The same for bytes in the display's encoding, as the lists read them.
    quint32 addBytes(std::string_view bytes, const TextFold& fold);
    int count() const { return int(m_ends.size()); }
    std::string_view text(quint32 id) const;
    qint64 bytes() const { return qint64(m_buffer.capacity() + m_ends.capacity() * sizeof(quint32)); }
    // Done adding: the spare room goes.
    void shrink();

    // Which texts hold one folded needle, each found out the first time it is asked for.
    class Search {
    public:
        Search(const FoldedTexts& texts, std::string needle);
        bool holds(quint32 id);

    private:
        const FoldedTexts& m_texts;
        std::string m_needle;
        std::vector<quint8> m_known; // per text: 0 not searched yet, 1 without, 2 with the needle
    };

private:
    std::string m_buffer;
    std::vector<quint32> m_ends; // where each text ends in the buffer
};

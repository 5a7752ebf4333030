#include "words/ColumnWords.h"

#include "db/Fields.h"
#include "db/TZQuery.h"
#include "nav/Outcome.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

struct ColumnWord {
    std::string_view field;
    const char16_t* title;
    TField::ValueWords values = nullptr;
};

// Both lists' fields: a name that appears in both means the same in both.
const ColumnWord columnWords[] = {
    {"kod", u"Kód"},
    {"adoszam", u"Adószám"},
    {"bizonylatszam", u"Bizonylatszám"},
    {"letrejott_datum", u"Létrehozva"},
    {"letrejott_ido", u"Idő"},
    {"fej_kod", u"Fej kód"},
    // The sender's own record of the status, which can disagree with the authority's answer.
    {"invoice_status", u"Küldő állapota", nav::invoiceStatusWord},
    {"query_timestamp", u"Lekérdezve"},
    {"nev", u"Ügyfél"},
    {"esemeny_timestamp", u"Esemény ideje"},
};

const ColumnWord* wordOf(std::string_view fieldName)
{
    const auto word = std::find_if(std::begin(columnWords), std::end(columnWords),
                                   [fieldName](const ColumnWord& w) { return sameName(w.field, fieldName); });
    return word == std::end(columnWords) ? nullptr : word;
}

} // namespace

void useColumnWords(TZQuery& query)
{
    for (TField* field : query.Fields()) {
        const ColumnWord* word = wordOf(field->FieldName());
        if (!word)
            continue;
        field->setDisplayLabel(QString::fromUtf16(word->title));
        if (field->kind() == FieldKind::String)
            field->setValueWords(word->values);
    }
}

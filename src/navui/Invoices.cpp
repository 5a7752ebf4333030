#include "navui/Invoices.h"

#include "db/Fields.h"
#include "db/TZQuery.h"

#include <string_view>
#include <tuple>
#include <unordered_map>

namespace nav {

namespace {

// The cells' own bytes, held by the open query: no copy per row.
struct InvoiceKey {
    std::string_view adoszam;
    std::string_view number;
    bool operator==(const InvoiceKey& other) const { return adoszam == other.adoszam && number == other.number; }
};

struct InvoiceKeyHash {
    size_t operator()(const InvoiceKey& key) const
    {
        const std::hash<std::string_view> hash;
        return hash(key.adoszam) * 31 + hash(key.number);
    }
};

struct Invoice {
    int latest;
    bool reported;
};

} // namespace

std::vector<bool> latestUnreported(const TZQuery& submissions, const std::function<bool(int row)>& reported)
{
    const int rows = submissions.Active() ? submissions.RecordCount() : 0;
    std::vector<bool> latest(size_t(rows), false);
    if (rows == 0)
        return latest;
    const TField& adoszam = submissions.FieldByName("adoszam");
    const TField& number = submissions.FieldByName("bizonylatszam");
    const TField& date = submissions.FieldByName("letrejott_datum");
    const TField& time = submissions.FieldByName("letrejott_ido");
    const TField& kod = submissions.FieldByName("kod");
    const auto when = [&](int row) {
        return std::make_tuple(date.isNullAt(row), date.isNullAt(row) ? 0 : date.dateAt(row).toJulianDay(),
                               time.isNullAt(row), time.isNullAt(row) ? 0 : time.timeAt(row).msecsSinceStartOfDay(),
                               kod.isNullAt(row), kod.isNullAt(row) ? 0 : kod.integerAt(row));
    };

    std::unordered_map<InvoiceKey, Invoice, InvoiceKeyHash> invoices;
    invoices.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (number.isNullAt(row) || number.textAt(row).empty()) {
            latest[size_t(row)] = !reported(row);
            continue;
        }
        const InvoiceKey key{adoszam.isNullAt(row) ? std::string_view() : adoszam.textAt(row), number.textAt(row)};
        const auto [it, added] = invoices.try_emplace(key, Invoice{row, false});
        Invoice& invoice = it->second;
        invoice.reported = invoice.reported || reported(row);
        if (!added && !(when(row) < when(invoice.latest)))
            invoice.latest = row;
    }
    for (const auto& [key, invoice] : invoices) {
        if (!invoice.reported)
            latest[size_t(invoice.latest)] = true;
    }
    return latest;
}

} // namespace nav

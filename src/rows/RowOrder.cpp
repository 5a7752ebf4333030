#include "rows/RowOrder.h"

#include "db/Fields.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <deque>
#include <limits>
#include <string>

namespace {

// Each row's key is read once into a short-lived array beside its row number, so that the
// comparisons touch only the keys, as a sort of plain values would. NULLs go last in
// either direction, in the order they came.
template <class Key, class IsNull, class KeyOf, class Less>
void sortByKey(std::vector<int>& rows, IsNull isNull, KeyOf keyOf, Less less, Qt::SortOrder order)
{
    struct Keyed {
        Key key;
        int row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    std::vector<int> nulls;
    for (const int row : rows) {
        if (isNull(row))
            nulls.push_back(row);
        else
            keyed.push_back({keyOf(row), row});
    }
    if (order == Qt::AscendingOrder)
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return less(a.key, b.key); });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return less(b.key, a.key); });
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
    std::copy(nulls.begin(), nulls.end(), rows.begin() + std::ptrdiff_t(keyed.size()));
}

// Milliseconds from day zero, of the date and time the list shows; infinity and years
// above 9999 in their places before and after all others.
qint64 timeKey(const TField& field, int row)
{
    if (!field.beyondCalendarAt(row))
        return field.dateAt(row).toJulianDay() * 86400000 + field.timeAt(row).msecsSinceStartOfDay();
    const std::string_view text = field.textAt(row);
    if (text == "-infinity")
        return std::numeric_limits<qint64>::min();
    if (text == "infinity")
        return std::numeric_limits<qint64>::max();
    // "YYYYY-MM-DD...": QDate holds such years, it only cannot read them.
    const std::string_view date = text.substr(0, text.find(' '));
    const QList<QByteArray> parts = QByteArray(date.data(), qsizetype(date.size())).split('-');
    const QDate day = parts.size() == 3 ? QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QDate();
    return day.isValid() ? day.toJulianDay() * 86400000 : std::numeric_limits<qint64>::max() - 1;
}

bool collatesBefore(const char* a, const char* b)
{
    return std::strcoll(a, b) < 0;
}

} // namespace

void sortRows(std::vector<int>& rows, const TField& field, Qt::SortOrder order)
{
    const auto isNull = [&](int row) { return field.isNullAt(row); };
    switch (field.kind()) {
    case FieldKind::Integer:
        sortByKey<int>(rows, isNull, [&](int row) { return field.integerAt(row); }, std::less<int>(), order);
        break;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        sortByKey<qint64>(rows, isNull, [&](int row) { return timeKey(field, row); }, std::less<qint64>(), order);
        break;
    case FieldKind::String:
    case FieldKind::Blob: {
        // The C library's collation wants terminated strings: a cell cut to its size or a
        // padded character(n) value is copied first.
        std::deque<std::string> copies;
        sortByKey<const char*>(
            rows, isNull,
            [&](int row) {
                const std::string_view text = field.textAt(row);
                if (text.data()[text.size()] == '\0')
                    return text.data();
                return copies.emplace_back(text).c_str();
            },
            collatesBefore, order);
        break;
    }
    }
}

void sortRowsByText(std::vector<int>& rows, const std::function<QString(int row)>& textOf, Qt::SortOrder order)
{
    // Each text is worked out once, as UTF-8 for the collation that text fields sort by.
    std::vector<QByteArray> texts(rows.empty() ? 0 : size_t(*std::max_element(rows.begin(), rows.end())) + 1);
    for (const int row : rows)
        texts[size_t(row)] = textOf(row).toUtf8();
    sortByKey<const char*>(
        rows, [&](int row) { return texts[size_t(row)].isEmpty(); },
        [&](int row) { return texts[size_t(row)].constData(); }, collatesBefore, order);
}

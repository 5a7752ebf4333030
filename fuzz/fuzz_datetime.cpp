// The date, time and timestamp reader: a date or time it accepts is the one written in the text.
#include "db/ColumnText.h"
#include "FuzzCheck.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace {

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QDate date;
    QTime time;
    columntext::toDateTime(text, date, time);

    if (date.isValid()) {
        const bool beforeChrist = text.size() >= 3 && text.substr(text.size() - 3) == " BC";
        FUZZ_CHECK(date.year() != 0 && (date.year() < 0) == beforeChrist);
        const QString written = QStringLiteral("%1-%2-%3")
                                    .arg(std::abs(date.year()), 4, 10, QLatin1Char('0'))
                                    .arg(date.month(), 2, 10, QLatin1Char('0'))
                                    .arg(date.day(), 2, 10, QLatin1Char('0'));
        FUZZ_CHECK(written == latin1(text.substr(0, 10)));
    }
    if (time.isValid()) {
        // The time stands alone or after "YYYY-MM-DD ".
        const size_t at = text.size() > 10 && text[4] == '-' && text[7] == '-' && text[10] == ' ' ? 11 : 0;
        FUZZ_CHECK(time.toString(QStringLiteral("HH:mm:ss")) == latin1(text.substr(at, 8)));
        FUZZ_CHECK(time.msec() >= 0 && time.msec() <= 999);
    }
    return 0;
}

/*
 * Tests rows one by one against the typed text and the date range, and tells their status group.
 * The constructor does what is common to all rows: it folds the needle, turns the days into plain
 * numbers and picks the fields worth searching. passesTextAndDate then goes from cheap to costly:
 * the date, the cells joined in m_rowText, and last the text beyond the cells. Status is no part
 * of that test; the caller asks statusOf and statusWanted for it.
 */
#include "rows/RowFilter.h"

#include "db/Fields.h"
#include "db/TZQuery.h"

#include <limits>

int StatusCounts::of(StatusGroup group) const
{
    switch (group) {
    case StatusGroup::All: return all;
    case StatusGroup::Done: return done;
    case StatusGroup::Aborted: return aborted;
    case StatusGroup::Pending: return pending;
    case StatusGroup::Unreported: return unreported;
    }
    return 0;
}

StatusGroup statusGroupOf(std::string_view status)
{
    if (sameName(status, "DONE"))
        return StatusGroup::Done;
    if (sameName(status, "ABORTED"))
        return StatusGroup::Aborted;
    if (sameName(status, "RECEIVED") || sameName(status, "PROCESSING") || sameName(status, "SAVED"))
        return StatusGroup::Pending;
    return StatusGroup::All; // no group of its own: counted under "all" only
}

// An open end becomes the lowest or highest number, so rows need no separate test for it.
// `formats` and `fold` are kept by reference and must outlive the filter.
RowFilter::RowFilter(const TZQuery& query, FilterFields fields, const FilterCriteria& criteria,
                     const DisplayFormats& formats, const TextFold& fold)
    : m_fields(fields), m_criteria(criteria), m_formats(formats), m_fold(fold),
      m_needle(fold.fold(criteria.text)),
      m_fromDay(criteria.from.isValid() ? criteria.from.toJulianDay() : std::numeric_limits<qint64>::min()),
      m_toDay(criteria.to.isValid() ? criteria.to.toJulianDay() : std::numeric_limits<qint64>::max()),
      m_timesToTheSecond(!formats.longTime.contains(u'z'))
{
    for (const TField* field : query.Fields()) {
        if (couldMatch(field->kind()))
            m_searched.push_back(field);
    }
    // Asked once per filter. The function returned may itself be empty, which is why m_inside is
    // tested before each call.
    if (m_fields.inside && !m_needle.empty())
        m_inside = m_fields.inside(m_needle);
}

// Compares characters, not whole texts: a needless true only costs time, while a wrong false would
// hide rows. For an integer field the needle "12x" leaves x over, so the field is skipped.
bool RowFilter::couldMatch(FieldKind kind) const
{
    // Skipping the fields whose texts are made of other characters saves making their
    // texts for every row: numbers and dates, when letters are typed.
    QString shown;
    switch (kind) {
    case FieldKind::Integer:
        shown = QStringLiteral("-0123456789");
        break;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        // Every month and weekday, morning and afternoon, every digit.
        for (int day = 1; day <= 31; day += 3) {
            // Impossible days such as 31 February give an empty text and do no harm.
            for (int month = 1; month <= 12; ++month)
                shown += QDate(2000 + day, month, day).toString(m_formats.shortDate) + u' ';
        }
        for (int hour = 0; hour < 24; hour += 11)
            shown += QTime(hour, 58, 59, 999).toString(m_formats.longTime) + u' ';
        // Values beyond the calendar are shown as the server's words, so their letters have to
        // count as well.
        shown += QStringLiteral("0123456789 infinity -infinity");
        break;
    case FieldKind::String:
    case FieldKind::Blob:
        return true;
    }
    const std::string chars = m_fold.fold(shown);
    return m_needle.find_first_not_of(chars) == std::string::npos;
}

bool RowFilter::passesTextAndDate(int row)
{
    if (m_fields.date && (m_criteria.from.isValid() || m_criteria.to.isValid())) {
        // Once either end is set, a row without a date lies outside the range.
        if (m_fields.date->isNullAt(row))
            return false;
        const qint64 day = m_fields.date->dateAt(row).toJulianDay();
        if (day < m_fromDay || day > m_toDay)
            return false;
    }
    // Cleared before the first way to pass, so that foundInside never repeats an earlier row's
    // answer for a row that passes.
    m_foundInside = false;
    if (m_needle.empty())
        return true;
    // One search over the row's cells, each ended by a separator that no needle holds.
    m_rowText.clear();
    for (const TField* field : m_searched) {
        appendCell(*field, row);
        // Without it, cells "12" and "34" would be found by typing 23.
        m_rowText.push_back('\x1f');
    }
    if (std::string_view(m_rowText).find(m_needle) != std::string_view::npos)
        return true;
    // Reached only when the cells do not hold the needle, so true means the row was found nowhere
    // else.
    m_foundInside = m_inside && m_inside(row);
    return m_foundInside;
}

StatusGroup RowFilter::statusOf(int row) const
{
    if (m_fields.groupOf)
        return m_fields.groupOf(row);
    // Such a row passes statusWanted only while no particular status is chosen.
    if (!m_fields.status || m_fields.status->isNullAt(row))
        return StatusGroup::All;
    return statusGroupOf(m_fields.status->textAt(row));
}

void RowFilter::appendCell(const TField& field, int row)
{
    if (field.isNullAt(row))
        return;
    if (field.beyondCalendarAt(row)) { // shown as the server wrote it
        m_fold.append(m_rowText, field.textAt(row));
        return;
    }
    switch (field.kind()) {
    case FieldKind::Integer: {
        const std::string_view digits = field.textAt(row);
        if (digits.size() < 10) // shorter than any value that could read as 0
            m_rowText += digits;
        else
            m_rowText += std::to_string(field.integerAt(row));
        return;
    }
    case FieldKind::String:
        m_fold.append(m_rowText, field.textAt(row));
        // A value shown as a word is found by the word and by the value stored.
        if (field.valueWords()) {
            m_rowText.push_back('\x1f');
            m_rowText += m_fold.fold(cellText(field, row, m_formats));
        }
        return;
    case FieldKind::Date:
        m_rowText += dateText(field.dateAt(row));
        return;
    case FieldKind::Time:
        m_rowText += timeText(field.timeAt(row));
        return;
    case FieldKind::DateTime: {
        m_rowText += dateText(field.dateAt(row));
        const QTime time = field.timeAt(row);
        // Midnight adds no time text, so such a value is searched by its date alone.
        if (time != QTime(0, 0)) {
            m_rowText += ' ';
            m_rowText += timeText(time);
        }
        return;
    }
    case FieldKind::Blob:
        m_rowText += m_fold.fold(cellText(field, row, m_formats));
        return;
    }
}

// Formats and folds a day when it is first met; later rows reuse the text. The reference stays
// valid as the map grows.
const std::string& RowFilter::dateText(QDate date)
{
    auto [it, added] = m_dates.try_emplace(date.toJulianDay());
    if (added)
        it->second = m_fold.fold(date.toString(m_formats.shortDate));
    return it->second;
}

const std::string& RowFilter::timeText(QTime time)
{
    // Without milliseconds in the format, 14:07:09.250 and 14:07:09.900 look alike and share the
    // key 50829.
    const int key = m_timesToTheSecond ? time.msecsSinceStartOfDay() / 1000 : time.msecsSinceStartOfDay();
    auto [it, added] = m_times.try_emplace(key);
    if (added)
        it->second = m_fold.fold(time.toString(m_formats.longTime));
    return it->second;
}

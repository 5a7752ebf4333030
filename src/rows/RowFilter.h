// Which rows of a list stay visible: the find bar's text, status and date range.
#pragma once

#include "db/Fields.h"
#include "rows/CellText.h"
#include "rows/RowMarking.h"
#include "rows/TextFold.h"

#include <QDate>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TField;
class TZQuery;

// The status buttons, from the authority's processing status of a submission. Unreported
// is a button of its own that no status gives: see FilterFields::unreported.
enum class StatusGroup { All, Done, Aborted, Pending, Unreported };

struct StatusCounts {
    int all = 0;
    int done = 0;
    int aborted = 0;
    int pending = 0;
    int unreported = 0; // -1 while its rows are still being marked
    int of(StatusGroup group) const;
};

struct FilterCriteria {
    QString text;                          // empty: any text
    StatusGroup status = StatusGroup::All;
    QDate from, to;                        // days, both included; invalid: open-ended

    bool isEmpty() const { return text.isEmpty() && status == StatusGroup::All && !from.isValid() && !to.isValid(); }
    bool operator==(const FilterCriteria& o) const
    {
        return text == o.text && status == o.status && from == o.from && to == o.to;
    }
    bool operator!=(const FilterCriteria& o) const { return !(*this == o); }
};

// The fields a list's filter reads besides the cells' texts.
struct FilterFields {
    FilterFields(const TField* status = nullptr, const TField* date = nullptr) : status(status), date(date) {}

    const TField* status; // none: no status buttons
    const TField* date;   // none: no date range
    // A row's group when something knows more than the status field (none: the field decides).
    std::function<StatusGroup(int row)> groupOf;
    // The "Bejelentetlen" button (none: there is none): a new marking of the rows that wait for
    // the user, once per load and per change of groups, worked out in steps.
    std::function<std::shared_ptr<RowMarking>()> unreported;
    // Text a row holds beyond its cells (its stored answer, its whole error text): given the
    // folded text typed, a test of rows for one pass (none: nothing read yet). None: the cells only.
    std::function<std::function<bool(int row)>(const std::string& needle)> inside;
    // How the status line names the rows found only there: "a válasz szövege alapján".
    QString insideWords;
};

StatusGroup statusGroupOf(std::string_view status);

// Tests rows of an open query against criteria. Text is matched against the cells as the
// list shows them, folded; date and time texts are made once per value and kept.
class RowFilter {
public:
    RowFilter(const TZQuery& query, FilterFields fields, const FilterCriteria& criteria,
              const DisplayFormats& formats, const TextFold& fold);

    bool passesTextAndDate(int row);
    // Whether the last row that passed was found only in its text beyond the cells.
    bool foundInside() const { return m_foundInside; }
    StatusGroup statusOf(int row) const;
    bool statusWanted(StatusGroup group) const
    {
        return m_criteria.status == StatusGroup::All || group == m_criteria.status;
    }

private:
    // Whether the needle could be found in some text a field of this kind shows.
    bool couldMatch(FieldKind kind) const;
    void appendCell(const TField& field, int row);
    const std::string& dateText(QDate date);
    const std::string& timeText(QTime time);

    FilterFields m_fields;
    FilterCriteria m_criteria;
    const DisplayFormats& m_formats;
    const TextFold& m_fold;
    std::string m_needle;
    std::function<bool(int row)> m_inside;
    bool m_foundInside = false;
    std::vector<const TField*> m_searched; // the fields whose texts could hold the needle
    qint64 m_fromDay, m_toDay;
    bool m_timesToTheSecond;
    std::string m_rowText;
    std::unordered_map<qint64, std::string> m_dates;
    std::unordered_map<int, std::string> m_times;
};

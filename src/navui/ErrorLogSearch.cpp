#include "navui/ErrorLogSearch.h"

#include "controls/TDBGrid.h"
#include "lists/FindBar.h"

#include <QLineEdit>

namespace nav {

ErrorLogSearch::ErrorLogSearch(TZQuery& errorLog, TDBGrid& list, FindBar& bar) : m_reader(errorLog)
{
    QueryTableModel& model = list.tableModel();
    FilterFields fields = model.rowView().filterFields();
    fields.inside = [this](const std::string& needle) { return m_reader.matcher(needle); };
    fields.insideWords = QStringLiteral(u"a hiba szövege alapján");
    model.setFilterFields(fields);
    QObject::connect(&m_reader, &answers::ErrorTextReader::noteChanged, &bar, &FindBar::showNote);
    // The rows shown change at the read's end only when a text is being looked for.
    QObject::connect(&m_reader, &answers::ErrorTextReader::textsChanged, &bar, [&bar, &model] {
        if (!bar.textBox().text().isEmpty())
            model.startFilter(bar.criteria());
    });
}

} // namespace nav

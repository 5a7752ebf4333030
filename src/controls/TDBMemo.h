// A read-only text pane showing one field of its query's current row.
#pragma once

#include "controls/TDataSource.h"
#include "db/TZQuery.h"
#include "textview/TextView.h"

#include <QTimer>
#include <string>

class TField;

class TDBMemo : public TextView, private DataLink, private QueryListener {
    Q_OBJECT
public:
    enum class LineBreaks {
        Convert, // CR LF, lone CR and lone LF each end a line
        PassOn,  // the text as it is; the text control decides, and it ends a line the same way
    };

    // A value of more than `capacity` bytes is not loaded.
    TDBMemo(QWidget* parent, LineBreaks lineBreaks, qsizetype capacity);
    ~TDBMemo() override;

    // Shows the field named `dataField` of `source`'s query.
    void setDataSource(TDataSource* source, const std::string& dataField);

    static QString tooLargeText() { return QStringLiteral("(Text exceeds memo capacity)"); }

private:
    void dataSourceDestroyed() override;
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery& query) override;
    void detach();
    void load();

    qsizetype m_capacity;
    TDataSource* m_source = nullptr;
    TField* m_field = nullptr;
    QTimer m_closedFill; // fills the pane empty after a close that no open follows at once
};

// The peer table's program made of Qt's own database parts: the PostgreSQL driver, a
// QSqlQueryModel for each of the window's two statements and a QTableView for each, in two tabs
// of the window's size. It opens both lists, shows the window and notes when the submissions
// list has painted its first screen; then it fetches until the model holds every row (fetchMore
// while canFetchMore), as a program that shows the row count or lets one scroll to the end must,
// notes that, and closes.
// Arguments: error-log statement, submissions statement, width, height. The connection comes
// from libpq's environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSWORD).
#include "ProbeNotes.h"

#include <QApplication>
#include <QEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "qsql_peer: %s\n", qPrintable(what));
    std::exit(1);
}

void setQuery(QSqlQueryModel& model, const QSqlDatabase& database, const char* statement)
{
    model.setQuery(QString::fromUtf8(statement), database);
    if (model.lastError().isValid())
        fail(model.lastError().text());
}

// After the first paint of the list's rows: notes it, fetches every row, notes that and closes.
class FirstScreen : public QObject {
public:
    FirstScreen(QTableView& view, QSqlQueryModel& model, QWidget& window)
        : QObject(&view), m_view(view), m_model(model), m_window(window)
    {
        view.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_model.rowCount() > 0) {
            m_view.viewport()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { fetchAllAndClose(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fetchAllAndClose()
    {
        noteMoment("shown");
        while (m_model.canFetchMore())
            m_model.fetchMore();
        noteMoment("loaded");
        note("rows", m_model.rowCount());
        noteMoment("closing");
        m_window.close();
    }

    QTableView& m_view;
    QSqlQueryModel& m_model;
    QWidget& m_window;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: qsql_peer ERRORLOG_SQL SUBMISSIONS_SQL WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    if (!database.isValid())
        fail(QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed"));
    if (!database.open())
        fail(database.lastError().text());
    QSqlQueryModel errorLog;
    QSqlQueryModel submissions;
    setQuery(errorLog, database, argv[1]);
    setQuery(submissions, database, argv[2]);

    QTabWidget window;
    QTableView submissionsView;
    QTableView errorLogView;
    submissionsView.setModel(&submissions);
    errorLogView.setModel(&errorLog);
    window.addTab(&submissionsView, QStringLiteral("submissions"));
    window.addTab(&errorLogView, QStringLiteral("error log"));
    window.resize(std::atoi(argv[3]), std::atoi(argv[4]));
    new FirstScreen(submissionsView, submissions, window);
    window.show();
    return app.exec();
}

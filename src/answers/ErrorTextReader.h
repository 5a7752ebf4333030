// The error log's whole texts, read in the background as the answers are, so that the find
// bar finds an entry by a word of its text, which the list does not show.
#pragma once

#include "answers/BackgroundRead.h"
#include "db/TZQuery.h"
#include "rows/FoldedTexts.h"

#include <QHash>
#include <functional>
#include <memory>

class TField;

namespace answers {

class ErrorTextReader : public QObject, private QueryListener {
    Q_OBJECT
public:
    // Reads again each time `errorLog` opens, on a session with its connection's settings.
    explicit ErrorTextReader(TZQuery& errorLog);
    ~ErrorTextReader() override;

    bool reading() const { return m_read.running(); }
    // Reads again from the first page; a read under way ends first.
    void start();
    void stop() { m_read.stop(); }

    // A test of the error log's rows by the text their pane shows, for one folded needle; none
    // until a read has ended.
    std::function<bool(int row)> matcher(const std::string& needle) const;

    // Rows of the error log per statement.
    static constexpr int pageRows = 1000;

signals:
    // What the find bar's status line shows: the progress, a failure, or nothing.
    void noteChanged(const QString& note);
    // A read ended: matcher() answers anew.
    void textsChanged();

private:
    // Each kod's text, as its pane shows it.
    struct Texts {
        QHash<int, quint32> byKod;
        FoldedTexts folded;
    };
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery&) override {}

    TZQuery& m_errorLog;
    const TField& m_kod;
    std::shared_ptr<const Texts> m_texts;
    // Last: its thread ends before the rest goes.
    BackgroundRead m_read;
};

} // namespace answers

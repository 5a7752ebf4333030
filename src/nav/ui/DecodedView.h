// Tab 1's pane in words: the outcome of the current row's status answer and what to fix.
#pragma once

#include "DecodedText.h"
#include "TZQuery.h"

#include <QTextEdit>
#include <QTimer>

class TField;

namespace nav {

class DecodedView : public QTextEdit, private QueryListener {
    Q_OBJECT
public:
    explicit DecodedView(QWidget* parent);
    ~DecodedView() override;

    // Shows `field` of `query`'s current row and follows its moves; nullptr stops following.
    void follow(TZQuery* query, TField* field);

    // What is shown, as Ctrl+A and Ctrl+C copy it.
    const QString& shownText() const { return m_plainText; }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery&) override { load(); }
    void load();
    void show(const std::vector<DecodedLine>& lines);

    TZQuery* m_query = nullptr;
    TField* m_field = nullptr;
    QString m_plainText;
    QTimer m_closedFill; // empties the view after a close that no open follows at once
};

} // namespace nav

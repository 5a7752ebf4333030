// Tab 1's pane in words: the outcome of the current row's status answer and what to fix.
#pragma once

#include "db/TZQuery.h"
#include "nav/DecodedText.h"
#include "textview/TextFind.h"
#include "textview/TextPlace.h"

#include <QSet>
#include <QTextEdit>
#include <QTextFormat>
#include <QTimer>
#include <array>
#include <functional>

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

    // The search in what is shown, its matches marked; it starts again with each new answer.
    TextFind& textFind() { return m_find; }
    qsizetype cursorPosition() const { return textCursor().position(); }
    // Selects [from, to) of the document and scrolls it into view.
    void select(qsizetype from, qsizetype to);
    TextPlace place() const;
    // Puts back a place taken of the same text; another text keeps its own.
    void restorePlace(const TextPlace& place);

    // Adds what is known of the row beside its answer to the lines decoded from it.
    using RowLines = std::function<void(std::vector<DecodedLine>& lines)>;
    void setRowLines(RowLines rowLines);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery&) override { load(); }
    void fitToFont();
    void load();
    void showLines(std::vector<DecodedLine> lines);
    void showFromStart();
    void markMatches();
    const QTextCharFormat& outcomeFormat(Outcome outcome, bool title) const;
    QTextImageFormat iconFormat(Outcome outcome, bool title, const QTextCharFormat& chars);

    TZQuery* m_query = nullptr;
    TField* m_field = nullptr;
    RowLines m_rowLines;
    std::vector<DecodedLine> m_lines; // as the document holds them
    QString m_plainText;
    // The look of the lines, made once.
    QTextCharFormat m_plainFormat;
    std::array<std::array<QTextCharFormat, outcomeCount>, 2> m_outcomeFormats; // [title][outcome]
    QTextBlockFormat m_plainBlock;
    QTextBlockFormat m_titleBlock;
    int m_lineIcon = 0;
    int m_titleIcon = 0;
    QSet<QString> m_icons; // the icons the document holds already
    QTimer m_closedFill; // empties the view after a close that no open follows at once
    PaneText m_searched; // the document's text, position for position
    TextFind m_find{m_searched};
};

} // namespace nav

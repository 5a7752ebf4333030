// The find line of a text pane, over its top right corner: Ctrl+F in the pane opens it, and
// what is typed is looked for in the pane's text regardless of letter case and accents, as the
// lists' find bar reads cells. The matches are marked; Enter and F3 go to the next one,
// Shift+Enter and Shift+F3 to the one before, Esc closes it.
#pragma once

#include "rows/TextFold.h"
#include "textview/TextFind.h"

#include <QFrame>
#include <functional>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;

class PaneFind : public QFrame {
    Q_OBJECT
public:
    // What the line needs of its pane.
    struct Pane {
        QAbstractScrollArea& widget;
        TextFind& find;
        std::function<qsizetype()> cursor;                        // where a search starts
        std::function<void(qsizetype from, qsizetype to)> select; // shows a match
    };

    // A child of the pane, going with it.
    explicit PaneFind(const Pane& pane);

    void openFind();
    void closeFind();
    bool isOpen() const { return !isHidden(); }
    // To the next match (1) or the one before (-1), round the text's end.
    void go(int step);

    QLineEdit& textBox() const { return *m_text; }
    // "n / m találat", with "…" while the search runs.
    QString countText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Key { None, Find, Next, Previous, Close };
    Key keyOf(QObject* watched, const QKeyEvent& event) const;
    void search();
    void searchChanged();
    void placeOverPane();

    Pane m_pane;
    TextFold m_fold;
    QLineEdit* m_text;
    QLabel* m_count;
    bool m_follow = false; // the next current match the search finds is shown
};

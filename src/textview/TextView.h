// A read-only view of a plain text of any length that lays out only what is visible.
// Each line is cut into short pieces (after a '>' or a blank where one is near) that are
// laid out one by one, when shown, and of a long line's piece only as far as it is shown;
// the widths of pieces not yet measured are estimated.
// Positions are units of the text (bytes of UTF-8, or UTF-16 code units).
#pragma once

#include "textview/CharWidths.h"
#include "textview/LineIndex.h"
#include "textview/PaneText.h"
#include "textview/TextFind.h"
#include "textview/TextOffsets.h"
#include "textview/TextPlace.h"
#include "textview/TurnBudget.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

class QMenu;
class QTextLayout;

class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // `bytes` may be a raw-data array: its memory must outlive the text (see releaseText()).
    void setUtf8(const QByteArray& bytes);
    void setPlainText(const QString& text);
    void clear() { setText(PaneText()); }

    // The whole text, lines joined by "\n".
    QString toPlainText() const;
    QString selectedText() const;
    bool hasSelection() const { return m_anchor != m_position; }
    qsizetype cursorPosition() const { return m_position; }
    // The text of the lines in view, each as far as its laid-out pieces reach.
    QStringList shownLines();
    // Finds every line; the count of all of them.
    qsizetype lineCount();

    void selectAll();
    void copy() const;
    // Selects [from, to) and scrolls it into view, its end last.
    void select(qsizetype from, qsizetype to);

    // The search in the text, its matches marked; it starts again with each new text.
    TextFind& textFind() { return m_find; }

    TextPlace place() const;
    // Puts back a place taken of the same text; another text keeps its own.
    void restorePlace(const TextPlace& place);
    // The pane's menu: copy and select all, then the widget's own actions(). The caller owns it.
    QMenu* createContextMenu(QWidget* parent);

signals:
    // The text was replaced.
    void textChanged();

protected:
    // Lets go of the text at once, for a caller whose bytes are about to go, without a signal:
    // the pane shows nothing until it is given a text again.
    void releaseText();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class AccessibleTextView;
    static constexpr double margin = 4; // around the text, as a text document has
    struct Piece; // a laid-out piece of a line
    struct Wide;  // the measured pieces of a line longer than one piece

    void setText(PaneText text);
    void forgetText();
    void resetView();
    void fontChanged();

    // Pieces of a line: [start, end) cut at boundaries near every `pieceUnits` units.
    qsizetype extentOf(qsizetype line) const; // its end, or as far as it is known to reach
    qsizetype pieceCount(qsizetype line) const;
    qsizetype pieceStart(qsizetype line, qsizetype piece) const;
    qsizetype pieceOf(qsizetype line, qsizetype pos) const;
    double pieceX(qsizetype line, qsizetype piece) const;
    qsizetype pieceAtX(qsizetype line, double x) const;
    double lineWidth(qsizetype line) const;
    // The piece laid out whole, or at least as far as it shows `reach` pixels from its start.
    Piece& piece(qsizetype line, qsizetype index, double reach = std::numeric_limits<double>::infinity());
    std::unique_ptr<Piece> layOut(qsizetype line, qsizetype index, double reach);

    // Positions and their places.
    qsizetype lineOf(qsizetype pos);
    double xOf(qsizetype pos);
    qsizetype positionAt(qsizetype line, double x);
    qsizetype positionAt(const QPoint& viewportPoint);
    qsizetype nextPosition(qsizetype pos, bool word);
    qsizetype previousPosition(qsizetype pos, bool word);
    qsizetype lineEndOf(qsizetype line);
    // Scans until the line's end or `pos` is reached.
    void knowLineTo(qsizetype line, qsizetype pos);
    // Whether a line ends at `pos`: a line break or the text's end is there.
    bool atLineEnd(qsizetype pos) const;
    // How a line is cut into segments: words for a double click (one ending at the place wins),
    // or items as assistive tools count words and sentences (see segmentIn()).
    enum class Segments { DoubleClick, Items };
    // The segment of its line that holds `pos`, as a boundary finder of `type` cuts it.
    void segmentAt(QTextBoundaryFinder::BoundaryType type, qsizetype pos, Segments rule, qsizetype& start,
                   qsizetype& end);
    // The same within `text`, from the index `at`: [first, last).
    static std::pair<int, int> segmentIn(QTextBoundaryFinder::BoundaryType type, const QString& text, int at,
                                         Segments rule);
    QString textBetween(qsizetype from, qsizetype to) const;

    // Moves.
    bool moveKey(QKeyEvent* event);
    void moveTo(qsizetype pos, bool keepAnchor, bool keepGoalX = false);
    // Puts the selection in X11's primary selection, where the platform has one.
    void offerPrimarySelection() const;
    qsizetype verticalMove(qsizetype lines);
    void showPosition(qsizetype pos);
    // Tells assistive tools where the cursor and the selection went from these.
    void announceMove(qsizetype anchor, qsizetype position);

    // Geometry of the viewport.
    int fullLinesShown() const;
    qsizetype topLine() const;
    double lineY(qsizetype line) const;
    // Calls visit(line, piece index, piece, place in the viewport) for each piece within `area`.
    template <class Visit>
    void forEachShownPiece(const QRect& area, Visit&& visit);
    template <class Visit>
    void visitShownPieces(const QRect& area, Visit&& visit); // without preparing them
    // Finds the lines in view, within a budget, lays out their pieces in view and widens
    // the scroll range to them.
    void prepareShownLines();
    void updateScrollBars();
    void growContentWidth(double lineWidth);
    void scanInBackground();
    void restartBlink();

    PaneText m_text;
    LineIndex m_lines{m_text};
    TextOffsets m_offsets{m_text};
    TextFind m_find{m_text};
    std::map<std::pair<qsizetype, qsizetype>, std::unique_ptr<Piece>> m_pieces;
    std::unordered_map<qsizetype, std::unique_ptr<Wide>> m_wide;
    quint64 m_paintCount = 0;

    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    double m_goalX = -1; // the x kept by up and down moves
    bool m_cursorOn = false;
    bool m_selectingWords = false;
    bool m_dragging = false;
    QBasicTimer m_blink;
    QTimer m_scanner; // finds the remaining lines between events
    TurnBudget m_scanTurn;

    double m_lineHeight = 0;
    double m_unitWidth = 0; // estimate of a unit's width until its piece is measured
    CharWidths m_charWidths;
    double m_contentWidth = 0;
};

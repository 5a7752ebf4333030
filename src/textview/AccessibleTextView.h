// What assistive tools see of a TextView: a read-only text field whose text they can read by
// offsets, characters, words and lines, and whose cursor and selection they can follow and set.
// Only what is asked is decoded, so that a text of many megabytes costs no more than a short one.
#pragma once

#include <QAccessibleWidget>

class TextView;

class AccessibleTextView : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTextView(TextView* view);

    // The factory for QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TextView& view() const;
    int offsetOf(qsizetype pos) const;
    qsizetype positionOf(int offset) const;
    // The positions of the segment of `type` that holds the character at `pos`.
    std::pair<qsizetype, qsizetype> segmentAt(qsizetype pos, QAccessible::TextBoundaryType type) const;
    // The segment's text; its offsets go to the out parameters.
    QString segmentText(std::pair<qsizetype, qsizetype> segment, int* startOffset, int* endOffset) const;
};

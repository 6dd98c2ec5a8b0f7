#pragma once

#include <QAccessibleWidget>
#include <QString>

#include <vector>

namespace tavren {

class ANSITerminalView;

// What a screen reader finds in a terminal view: a read-only text object holding the rows on screen, one
// line each with its trailing blanks dropped, and the cursor at the screen's cursor.  The text is made
// when it is asked for; the view announces a change once per painted frame (announceTerminalFrame), so a
// burst of output is one event, not one per byte.
class TerminalAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TerminalAccessible(ANSITerminalView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override;
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The rows as the text object reads them; `lineStarts` receives where each row begins.
    static QString screenText(const ANSITerminalView& view, std::vector<int>* lineStarts = nullptr);

private:
    friend void announceTerminalFrame(ANSITerminalView* view);
    ANSITerminalView* view() const;

    QString announced_; // the text the last change event left a reader with
};

// Makes the terminal views answer screen readers with a TerminalAccessible; safe to call more than once.
void installTerminalAccessibility();
// Tells a listening screen reader what changed on the screen since the last frame; nothing when none
// listens.
void announceTerminalFrame(ANSITerminalView* view);

} // namespace tavren

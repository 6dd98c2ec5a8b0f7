/*
 * Presents the terminal to assistive technology as one plain text. screenText builds that text
 * from the rows in view, joined by newlines, and can report where each row starts; the offset and
 * position methods use those starts to go between text offsets and cells. The text is rebuilt on
 * each query, so nothing has to be kept in step with the screen. announceTerminalFrame compares it
 * with the text last announced and reports the difference. installTerminalAccessibility has to run
 * before Qt can create these objects.
 */
#include "TerminalAccessible.h"

#include "TavrenANSI/view/ANSITerminalView.h"

#include <QAccessible>

#include <algorithm>

namespace tavren {

namespace {

// Qt offers class names to each installed factory; returning null leaves the object to the others.
QAccessibleInterface* terminalAccessibleFactory(const QString& key, QObject* object)
{
    if (key != QLatin1String("tavren::ANSITerminalView"))
        return nullptr;
    auto* view = qobject_cast<ANSITerminalView*>(object);
    return view ? new TerminalAccessible(view) : nullptr;
}

void appendCell(QString& text, const ScreenRow& row, int col)
{
    const char32_t character = row[col].character;
    // The second half of a wide character holds no character of its own.
    if (character == 0)
        return;
    // A character beyond U+FFFF takes two QString units and marks add more, so one cell can fill
    // several offsets.
    text.append(QString::fromUcs4(&character, 1));
    for (char32_t mark : row.marks(col))
        text.append(QString::fromUcs4(&mark, 1));
}

// Without scrollback the row comes from the live screen; otherwise it is counted from the frame's
// top, so with top 120 view row 3 is buffer row 123. Null means there is no such row, and
// screenText stops there.
const ScreenRow* terminalShownRow(const ANSIScreen& screen, const TerminalViewFrame& frame, int viewRow)
{
    if (screen.scrollOffset() < 1)
        return viewRow < screen.height() ? &screen.row(viewRow) : nullptr;
    return screen.bufferRow(frame.top + viewRow);
}

} // namespace

TerminalAccessible::TerminalAccessible(ANSITerminalView* view)
    : QAccessibleWidget(view, QAccessible::Terminal)
{
}

ANSITerminalView* TerminalAccessible::view() const
{
    return static_cast<ANSITerminalView*>(widget());
}

void* TerminalAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Without this case Qt would not find the text methods of this class.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TerminalAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return screenText(*view());
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QStringLiteral("Terminal");
    return QAccessibleWidget::text(kind);
}

QString TerminalAccessible::screenText(const ANSITerminalView& view, std::vector<int>* lineStarts)
{
    const ANSIScreen& screen = view.screen();
    const TerminalViewFrame frame = TerminalViewFrame::prepare(screen);
    QString text;
    text.reserve(frame.height * (frame.width + 1));
    for (int r = 0; r < frame.height; ++r) {
        const ScreenRow* row = terminalShownRow(screen, frame, r);
        if (!row)
            break;
        if (r > 0)
            text.append(u'\n');
        const qsizetype lineStart = text.size();
        // Taken before the blanks are trimmed, which never moves a row's start. Rows "ab  " and
        // "c" give "ab\nc" with starts 0 and 3.
        if (lineStarts)
            lineStarts->push_back(int(lineStart));
        const int columns = std::min(frame.width, row->size());
        for (int c = 0; c < columns; ++c)
            appendCell(text, *row, c);
        // Blanks at the end of a row are the screen's, not the text's.
        qsizetype end = text.size();
        while (end > lineStart && text.at(end - 1) == u' ')
            --end;
        text.truncate(end);
    }
    return text;
}

void TerminalAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int TerminalAccessible::cursorPosition() const
{
    std::vector<int> starts;
    const QString all = screenText(*view(), &starts);
    const ANSIScreen& screen = view()->screen();
    const int row = screen.cursorRow();
    if (row < 0 || row >= int(starts.size()))
        return int(all.size());
    // A row ends just before the newline that precedes the next start. With starts 0 and 3, a
    // cursor at row 0, column 10 is held to offset 2, since its blanks were trimmed. A row without
    // a start puts the cursor at the end of the text.
    const int lineEnd = row + 1 < int(starts.size()) ? starts[std::size_t(row) + 1] - 1 : int(all.size());
    return std::min(starts[std::size_t(row)] + std::max(screen.cursorCol(), 0), lineEnd);
}

QString TerminalAccessible::text(int startOffset, int endOffset) const
{
    const QString all = screenText(*view());
    const int start = std::clamp(startOffset, 0, int(all.size()));
    // A negative end means up to the end of the text: for "ab\nc", offsets 1 and -1 give "b\nc".
    // An end before the start gives an empty string.
    const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
    return all.mid(start, end - start);
}

int TerminalAccessible::characterCount() const
{
    return int(screenText(*view()).size());
}

QRect TerminalAccessible::characterRect(int offset) const
{
    std::vector<int> starts;
    screenText(*view(), &starts);
    if (starts.empty())
        return {};
    // upper_bound finds the first row starting after the offset, so the row before it holds the
    // offset. With starts 0 and 3, offset 2 is in row 0 and offset 3 in row 1; a negative offset
    // is taken as row 0.
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    const int row = int(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0));
    const CellGridRenderer::Metrics m = view()->metrics();
    if (row >= m.rows() || m.columns() < 1)
        return {};
    const int col = std::clamp(offset - starts[std::size_t(row)], 0, m.columns() - 1);
    const QRect local = m.cellRect(row, col).toAlignedRect();
    return QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

int TerminalAccessible::offsetAtPoint(const QPoint& point) const
{
    // Qt asks in screen coordinates, while cellAt works in the view's own.
    const auto cell = view()->metrics().cellAt(view()->mapFromGlobal(point));
    if (!cell)
        return -1;
    std::vector<int> starts;
    const QString all = screenText(*view(), &starts);
    if (cell->row >= int(starts.size()))
        return -1;
    return std::min(starts[std::size_t(cell->row)] + cell->col, int(all.size()));
}

QString TerminalAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void installTerminalAccessibility()
{
    // The static's initializer runs once, so repeated calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(terminalAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceTerminalFrame(ANSITerminalView* view)
{
    // Building and comparing the whole text costs time on each frame, so it is skipped when no
    // assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    auto* accessible = dynamic_cast<TerminalAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!accessible)
        return;
    const QString now = TerminalAccessible::screenText(*view);
    const QString& before = accessible->announced_;
    if (now == before)
        return;
    // Only the stretch between the common start and the common end changed.
    qsizetype first = 0;
    const qsizetype shorter = std::min(now.size(), before.size());
    while (first < shorter && now.at(first) == before.at(first))
        ++first;
    qsizetype tail = 0;
    // The limit keeps the common end from overlapping the common start. From "aa" to "aaa" the
    // start takes 2, leaving 0 for the end, so the event reports one "a" inserted at offset 2.
    while (tail < shorter - first && now.at(now.size() - 1 - tail) == before.at(before.size() - 1 - tail))
        ++tail;
    QAccessibleTextUpdateEvent event(view, int(first), before.mid(first, before.size() - first - tail),
        now.mid(first, now.size() - first - tail));
    // before refers to this same string, so the event has to take its pieces before the
    // assignment.
    accessible->announced_ = now;
    QAccessible::updateAccessibility(&event);
}

} // namespace tavren

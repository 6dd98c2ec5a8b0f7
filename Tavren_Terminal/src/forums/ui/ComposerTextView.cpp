/*
 * A plain-text editor whose only styling is a palette colour per character, kept as a property of
 * the character format. Loading decodes ANSI text into coloured runs; each user change goes the
 * other way, from document to runs to encoded text, and is emitted. lastEncoded_ and loading_ keep
 * the two directions from feeding each other.
 */
#include "forums/ui/ComposerTextView.h"

#include "forums/ANSIBodyRenderer.h"
#include "platform/ui/FocusChain.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int defaultColourIndex = 7;
const QColor composerBackground(13, 13, 13); // 0.05 of full
const QColor placeholderGrey(128, 128, 128);

// Reads the colour from the property, not from the foreground, and treats a missing, non-int or
// out-of-range value as the default colour.
std::optional<int> colourOf(const QTextCharFormat& format)
{
    const QVariant value = format.property(ComposerTextView::colourProperty);
    bool isInt = false;
    const int index = value.toInt(&isInt);
    if (!value.isValid() || value.typeId() != QMetaType::Int || !isInt || index < 0
        || index >= ANSIComposerCodec::paletteSize)
        return std::nullopt;
    return index;
}

// Merges neighbours of one colour, so the encoder gets no needless colour changes.
void appendRun(std::vector<ANSIComposerCodec::Run>& runs, const QString& text, std::optional<int> colour)
{
    if (text.isEmpty())
        return;
    if (!runs.empty() && runs.back().colour == colour)
        runs.back().text.append(text);
    else
        runs.push_back({ text, colour });
}

} // namespace

ComposerTextView::ComposerTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    // Tab moves on to the next field instead of typing a tab character.
    setTabChangesFocus(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, composerBackground);
    // The cursor is drawn in the text colour; typed text has colours of its own.
    colours.setColor(QPalette::Text, Qt::white);
    colours.setColor(QPalette::PlaceholderText, placeholderGrey);
    setPalette(colours);
    setAutoFillBackground(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(fontPixels);
    setFont(font);
    document()->setDocumentMargin(6);
    setCurrentCharFormat(defaultFormat());
    connect(this, &QTextEdit::textChanged, this, [this] { userChanged(); });
}

// The default looks like colour 7 but carries no property, so default text and text explicitly set
// to colour 7 stay distinct when read back.
QTextCharFormat ComposerTextView::composerFormat(int index, bool isDefault)
{
    QTextCharFormat format;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(fontPixels);
    font.setWeight(QFont::Normal);
    format.setFont(font);
    format.setForeground(ANSIBodyRenderer::paletteColour(isDefault ? defaultColourIndex : index));
    if (!isDefault)
        format.setProperty(colourProperty, index);
    return format;
}

void ComposerTextView::setANSIText(const QString& ansi)
{
    // Text that came from the view itself never comes back into it: the caret and undo history stay.
    if (ansi == lastEncoded_)
        return;
    load(ansi);
}

void ComposerTextView::load(const QString& ansi)
{
    // Qt's setters report a change like the user's; a load must not write the text back.
    loading_ = true;
    clear();
    QTextCursor cursor(document());
    for (const ANSIComposerCodec::Run& run : ANSIComposerCodec::decode(ansi)) {
        const QTextCharFormat format = run.colour ? composerFormat(*run.colour, false) : defaultFormat();
        cursor.insertText(run.text, format);
    }
    // Otherwise undo could bring back the text from before the load.
    document()->clearUndoRedoStacks();
    setCurrentCharFormat(defaultFormat());
    // Keeps the text as given, not a re-encoding of it, so setting the same text again does
    // nothing.
    lastEncoded_ = ansi;
    loading_ = false;
    viewport()->update();
}

std::vector<ANSIComposerCodec::Run> ComposerTextView::runs() const
{
    std::vector<ANSIComposerCodec::Run> out;
    std::optional<int> before;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Blocks hold no newline of their own. The one put between them takes the colour of the
        // text before it, so two lines in one colour, "ab" and "cd", become the single run
        // "ab\ncd".
        if (block != document()->begin())
            appendRun(out, u"\n"_s, before);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            QString text = piece.text();
            // A line break within a paragraph is stored as U+2028, and the encoded text uses a
            // newline for it.
            text.replace(QChar::LineSeparator, u'\n');
            before = colourOf(piece.charFormat());
            appendRun(out, text, before);
        }
    }
    return out;
}

void ComposerTextView::userChanged()
{
    if (loading_)
        return;
    // Stored before the signal, so a listener that hands the same text straight back to
    // setANSIText is ignored.
    lastEncoded_ = ANSIComposerCodec::encode(runs());
    emit ansiTextChanged(lastEncoded_);
    viewport()->update();
}

void ComposerTextView::applyColour(std::optional<int> index)
{
    const QTextCharFormat format = index ? composerFormat(*index, false) : defaultFormat();
    QTextCursor cursor = textCursor();
    // Recolouring a selection changes the document's formats, which counts as a text change and so
    // sends out the new encoding. The edit block makes it a single undo step.
    if (cursor.hasSelection()) {
        cursor.beginEditBlock();
        cursor.setCharFormat(format);
        cursor.endEditBlock();
    }
    // Set even with a selection, so that typing afterwards goes on in the chosen colour.
    setCurrentCharFormat(format);
    setFocus(Qt::OtherFocusReason);
}

void ComposerTextView::keyPressEvent(QKeyEvent* event)
{
    if (leaveFieldOnControlTab(this, event))
        return;
    const bool submitKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl with Return or the keypad's Enter submits and never adds a line, even when no handler
    // is set; Return alone goes on to the editor.
    if (submitKey && event->modifiers().testFlag(Qt::ControlModifier)) {
        if (onSubmit)
            onSubmit();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// Anything without a text form, such as a bare image, is refused for both paste and drop.
bool ComposerTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void ComposerTextView::insertFromMimeData(const QMimeData* source)
{
    // Pasted text comes without its own styles, in the colour chosen for typing.
    if (source->hasText())
        textCursor().insertText(source->text(), currentCharFormat());
}

} // namespace tavren

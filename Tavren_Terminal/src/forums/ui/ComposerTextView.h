#pragma once

#include "forums/ANSIComposerCodec.h"

#include <QTextCharFormat>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace tavren {

// The colour text editor of every forum composer.  Its document carries each character's palette index as
// a character-format property; its ANSI text is written after every change the user makes, and read back
// when a text is given from outside (a draft, a post to edit, an emptied field).  A text given from outside
// goes back out unchanged until the first edit.  Ctrl+Return and Ctrl+Enter submit; Return breaks the line;
// paste takes plain text in the typing colour.
class ComposerTextView : public QTextEdit {
    Q_OBJECT

public:
    static constexpr int colourProperty = QTextFormat::UserProperty + 49;
    static constexpr int fontPixels = 13;

    explicit ComposerTextView(QWidget* parent = nullptr);

    // What Ctrl+Return does; without it the key is swallowed all the same.
    std::function<void()> onSubmit;

    // Loads a text given from outside, unless it is the one the view last gave or was given.
    void setANSIText(const QString& ansi);
    const QString& ansiText() const { return lastEncoded_; }

    // The format composer text is written in: the palette colour of the index (7 for the default colour),
    // and the index itself unless it is the default.
    static QTextCharFormat composerFormat(int index, bool isDefault);
    static QTextCharFormat defaultFormat() { return composerFormat(0, true); }
    // The document as runs of one colour; a block separator is a line feed in the colour of the character
    // before it.
    std::vector<ANSIComposerCodec::Run> runs() const;

    // Colours the selection (and what is typed next); none is the default colour.
    void applyColour(std::optional<int> index);

signals:
    // After each change of the user's, with the new ANSI text.
    void ansiTextChanged(const QString& ansi);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void load(const QString& ansi);
    void userChanged();

    QString lastEncoded_;
    bool loading_ = false;
};

} // namespace tavren

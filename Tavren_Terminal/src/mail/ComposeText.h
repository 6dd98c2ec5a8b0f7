#pragma once

#include <QString>
#include <QStringList>

namespace tavren {

// The text rules of the compose form, as plain functions.
struct ComposeText {
    // Spaces and tabs only; a line feed is not a blank.
    static QString trimBlanks(const QString& text);
    static bool isBlank(const QString& text) { return trimBlanks(text).isEmpty(); }
    // The comma-separated entries of an address field, each trimmed of blanks, empty ones left out.
    static QStringList addressEntries(const QString& field);

    // The plain body as the rich editor's starting HTML: "&", "<", ">" escaped, then each line feed "<br>".
    static QString plainToEditorHTML(const QString& plain);
    // The plain body on leaving rich mode: the editor's HTML as quoted text, else its text, else `current`.
    static QString richToPlainBody(const QString& html, const QString& editorText, const QString& current);

    // The board's send request has one recipient list: the CC entries follow the To text, ", " between.
    static QString recipientsWithCopies(const QString& to, const QString& cc);
};

} // namespace tavren

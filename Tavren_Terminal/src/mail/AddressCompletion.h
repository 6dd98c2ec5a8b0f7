#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavren {

class ContactsHelper;

// The rules of the recipient field's completion, apart from any widget: which entry is being typed, what
// is offered for it, what accepting an offer writes, and how big the field and the list are.
struct AddressCompletion {
    static constexpr int maxSuggestions = 5;
    static constexpr int rowHeight = 24;
    static constexpr int panelPadding = 8;
    static constexpr int narrowestPanel = 250;
    static constexpr int lowestField = 28;
    static constexpr int fieldPadding = 12;

    // Up to `limit` address-book entries containing the query.
    using ContactMatcher = std::function<QStringList(const QString& query, int limit)>;
    static ContactMatcher matcherOf(const ContactsHelper& contacts);

    // The entry after the last comma, trimmed of spaces and tabs ("" after a final comma).
    static QString lastToken(const QString& text);
    // Board users beginning with the typed entry, then address-book entries containing it: at most five,
    // and none when the entry is empty or the only candidate is the entry itself (letter case ignored).
    static QStringList suggestions(
        const QString& text, const QStringList& boardUsers, const ContactMatcher& contacts);
    // `text` with its last entry replaced by `suggestion`, every entry trimmed, ", " between them and after
    // the last, so that the next name starts apart.
    static QString accept(const QString& text, const QString& suggestion);
    // Pasted lines become entries of their own.
    static QString linesToEntries(const QString& text);

    // The highlight after Down or Up: -1 is none; Down stops on the last row, Up goes from the first to none.
    static int movedDown(int selected, int count) { return selected + 1 < count ? selected + 1 : selected; }
    static int movedUp(int selected) { return selected > -1 ? selected - 1 : -1; }
    // The row Return or Tab accepts: the highlighted one, else the first.
    static int acceptedRow(int selected, int count)
    {
        return selected >= 0 && selected < count ? selected : 0;
    }

    static QSize panelSize(int fieldWidth, int count);
    static int fieldHeight(int textHeight);
    // The form follows the field's height only when it moved by more than a point.
    static bool heightMoved(int from, int to) { return to - from > 1 || from - to > 1; }
};

} // namespace tavren

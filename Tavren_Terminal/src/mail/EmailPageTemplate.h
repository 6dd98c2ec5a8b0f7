#pragma once

#include <QList>
#include <QString>

namespace tavren {

// What the desktop gives a page that is not forced onto white: the text colour the window uses, and
// whether its palette is dark (the engine does not pass a dark desktop on to prefers-color-scheme).
struct EmailPageLook {
    QString labelColor = QStringLiteral("#000000");
    bool dark = false;
    friend bool operator==(const EmailPageLook&, const EmailPageLook&) = default;
};

// The page around a message or a conversation: base styles, the colour scheme, and the given HTML unchanged
// inside the body.  Forced light: black on white in every appearance; otherwise the page is transparent, its
// text takes the desktop's colour, and links and quote bars take their dark colours on a dark desktop.
// `awaitedSheet`, when given, is the address of a stylesheet linked at the end of the head: the engine draws
// nothing of the page before that sheet has come, whatever the message's own markup does after it.
QString wrapHTML(
    const QString& html, bool forceLight, const EmailPageLook& look = {}, const QString& awaitedSheet = {});

// The page zoom for the mail text size: 14 points is the page's own size.
double mailZoomFactor(double fontSize);

// A reader's page identity: a new page whenever it changes.  "<id>-true|false" for one message,
// "thread-<hash of the ids>-true|false" for a conversation.
QString readerPageKey(qint64 id, bool forceLight);
QString threadPageKey(const QList<qint64>& ids, bool forceLight);

} // namespace tavren

#pragma once

#include <QString>

namespace tavren {

// How much of a post the reader lays out.  A post longer than the limit is shown cut, with a line saying so;
// the message keeps its whole body, so replying, quoting, editing and copying the whole post still have it.
struct ForumShownBody {
    // UTF-16 units of the body as the board sent it (escape codes included): well above a screenful of ANSI
    // art, and small enough that laying it out never holds up the window.
    static constexpr qsizetype limit = 64 * 1024;
    static constexpr QStringView cutNotice
        = u"This post is too long to show in full: only its beginning is shown here. Replying, editing and "
          u"copying the whole post keep all of it.";

    QString text; // what is rendered
    bool isCut = false;

    // The body itself when short enough, else its head, never ending in half a surrogate pair.
    static ForumShownBody of(const QString& body);
};

} // namespace tavren

/*
 * Turns the ways a share can fail into sentences for the user. description() picks by kind: a
 * fixed text, or the text stored with the failure.
 */
#include "share/ShareFailure.h"

#include <QCoreApplication>

namespace tavren {

namespace {

// Looks the text up in the "Share" context; without a translation the English comes back.
QString localized(const char* english)
{
    return QCoreApplication::translate("Share", english);
}

} // namespace

QString ShareFailure::unreachableText()
{
    return localized("Couldn't reach the board.");
}

QString ShareFailure::unsupportedText()
{
    return localized("This board's Tavren BBS is too old to take shares. Its sysop can update it.");
}

QString ShareFailure::loginFailedText()
{
    return localized("The board didn't accept your saved login. Open Tavren Terminal and log in again.");
}

QString ShareFailure::refusedShareText()
{
    return localized("The board refused the share.");
}

QString ShareFailure::notTakenText(const QString& fileName)
{
    // Concatenated rather than formatted: a file name may hold "%1".
    return localized("The board didn't take ") + fileName + u'.';
}

QString ShareFailure::noSavedLoginText(const QString& boardName)
{
    return localized("No saved login for ") + boardName + localized(". Log in once in Tavren Terminal.");
}

// A refusal shows the board's own words, except for exactly "login failed", which becomes advice
// to log in again.
QString ShareFailure::description() const
{
    switch (kind) {
    case Kind::unreachable:
        return unreachableText();
    case Kind::unsupported:
        return unsupportedText();
    case Kind::refused:
        return text == QLatin1String("login failed") ? loginFailedText() : text;
    case Kind::certificate:
    case Kind::transport:
        return text;
    }
    // Reached only by a value outside the cases above.
    return unreachableText();
}

} // namespace tavren

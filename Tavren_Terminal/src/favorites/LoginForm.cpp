/*
 * Decides whether the input of a login sheet is usable and supplies the fixed texts of those
 * sheets. The acceptance rule stands in credentials() alone; canLogIn() only asks whether it gave
 * a result, so the yes or no and the pair handed over cannot disagree.
 */
#include "favorites/LoginForm.h"

#include "favorites/FormInput.h"

namespace tavren {

namespace LoginForm {

std::optional<std::pair<QString, QString>> credentials(const QString& username, const QString& password)
{
    const QString user = FormInput::trimmed(username);
    // The password is tested as typed: a single space passes, while a user name of spaces alone is
    // empty by now and gives nothing.
    if (user.isEmpty() || password.isEmpty())
        return std::nullopt;
    return std::pair { user, password };
}

bool canLogIn(const QString& username, const QString& password)
{
    return credentials(username, password).has_value();
}

QString terminalNote(bool offersConnectWithoutLogin)
{
    return offersConnectWithoutLogin ? QStringLiteral(
               "Stored securely in your keyring for auto-login. Or connect without logging in to sign "
               "in at the BBS prompt.")
                                     : QStringLiteral("Stored securely in your keyring.");
}

} // namespace LoginForm

QString frontEndLoginTitle(FrontEndPurpose purpose)
{
    switch (purpose) {
    case FrontEndPurpose::chat:
        return QStringLiteral("Chat Login");
    case FrontEndPurpose::mail:
        return QStringLiteral("Mail Login");
    case FrontEndPurpose::forums:
        return QStringLiteral("Forums Login");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString frontEndLoginSymbol(FrontEndPurpose purpose)
{
    switch (purpose) {
    case FrontEndPurpose::chat:
        return QStringLiteral("bubble.left.and.bubble.right.fill");
    case FrontEndPurpose::mail:
        return QStringLiteral("envelope.fill");
    case FrontEndPurpose::forums:
        return QStringLiteral("text.bubble.fill");
    }
    return {};
}

} // namespace tavren

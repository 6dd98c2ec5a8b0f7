#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace tavren {

// The decisions of the login sheets: the user name is trimmed of spaces and tabs, the password never.
namespace LoginForm {

// The user name trimmed and the password as typed, or nothing when either would be empty.
std::optional<std::pair<QString, QString>> credentials(const QString& username, const QString& password);
bool canLogIn(const QString& username, const QString& password);

// The terminal login sheet's note under the fields.
QString terminalNote(bool offersConnectWithoutLogin);

inline constexpr const char* savedNote = "Credentials will be saved for future connections.";
inline constexpr const char* createAccountTitle = "New here? Create an account…";
inline constexpr const char* createAccountCaption = "Sign up natively — no need to visit the text interface.";

} // namespace LoginForm

// What a front-end login sheet logs in to.
enum class FrontEndPurpose { chat, mail, forums };

QString frontEndLoginTitle(FrontEndPurpose purpose);
// The symbol name shown in the sheet's header.
QString frontEndLoginSymbol(FrontEndPurpose purpose);

} // namespace tavren

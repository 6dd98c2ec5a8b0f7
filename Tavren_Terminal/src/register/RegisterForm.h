#pragma once

#include "register/RegisterSession.h"
#include "register/RegistrationPolicy.h"

#include <QString>

#include <optional>

namespace tavren {

// Every decision of the sign-up sheet as plain functions of the form's fields and the session's published
// state: which view shows, what the banner and the lines under the fields say, when "Create" is allowed,
// and what is sent.  The sheet only draws these and forwards the user's edits.
//
// Trimming removes spaces and tabs at both ends, nothing else.  Characters are perceived characters (a
// letter with its combining marks, a whole emoji), so that a password's length is the one the user sees.
class RegisterForm {
public:
    enum class Mode { guidelines, form, welcome };
    enum class Tone { secondary, red, orange, green };

    // One line with its symbol and colour: the banner, the name's status line.
    struct Line {
        QString text;
        QString symbol;
        Tone tone = Tone::secondary;

        friend bool operator==(const Line&, const Line&) = default;
    };

    struct AvailabilityStatus {
        QString text;
        bool available = false;

        friend bool operator==(const AvailabilityStatus&, const AvailabilityStatus&) = default;
    };

    // What the form reads of the session.
    struct SessionState {
        bool isConnected = false;
        std::optional<QString> connectionError;
        std::optional<RegistrationPolicy> policy;
        std::optional<RegisterSession::Availability> availability;
        bool isChecking = false;
        bool isRegistering = false;
        std::optional<QString> registeredUsername;
        std::optional<QString> lastError;

        static SessionState of(const RegisterSession& session);
    };

    // The form's fields as the user left them.
    struct Fields {
        QString username;
        QString email;
        QString password;
        bool useOwnPassword = false;
        QString realName;
        QString location;
        QString language;
    };

    // The arguments of the registration request.
    struct Submission {
        QString username;
        QString password;
        std::optional<QString> email;
        QString realName;
        QString location;
        QString language;

        friend bool operator==(const Submission&, const Submission&) = default;
    };

    static constexpr int shortestCheckedName = 2;
    static constexpr int hiddenPasswordLength = 12;

    RegisterForm() = delete;

    static QString trimmed(const QString& text);
    static int characterCount(const QString& text);

    static Mode mode(bool showGuidelines, const SessionState& session);
    static QString title(Mode mode);

    // The trimmed name when it is long enough to ask the board about.
    static std::optional<QString> nameToCheck(const QString& username);
    static std::optional<AvailabilityStatus> availabilityStatus(
        const std::optional<RegisterSession::Availability>& availability, const QString& username);
    static std::optional<QString> passwordProblem(
        const std::optional<RegistrationPolicy>& policy, const QString& password);
    static bool canSubmit(const SessionState& session, const Fields& fields);

    static std::optional<Line> banner(const SessionState& session, const QString& favoriteName);
    static QString accountTitle(const std::optional<RegistrationPolicy>& policy, const QString& favoriteName);
    static std::optional<Line> statusLine(const SessionState& session, const QString& username);
    // The problem shows once there is something to judge, or at once for the user's own (empty) password.
    static bool showsPasswordProblem(const std::optional<RegistrationPolicy>& policy, const Fields& fields);
    static QString shownPassword(const QString& password, bool revealed);
    static QString passwordHelp(bool useOwnPassword);
    static QString createTitle(bool isRegistering);
    static bool showsLanguagePicker(const std::optional<RegistrationPolicy>& policy);
    // The language to send once the board's policy is known: the current one when the board offers it,
    // else the board's default.
    static QString adoptPolicyLanguage(
        const QString& language, const std::optional<RegistrationPolicy>& policy);
    static Submission submission(const Fields& fields);

    static QString welcomeHeadline(const QString& username);
    // Under the headline: whether the login was saved in the keyring, and what to do when it was not.
    static QString welcomeSubtitle(bool loginSaved);

    // A board's name or a user's where it is part of a title: at most this many characters, the rest cut
    // with an ellipsis, so that no name a board sends can widen or clip the sheet.
    static constexpr qsizetype titleNameLimit = 48;
    static QString titleName(const QString& name);
};

} // namespace tavren

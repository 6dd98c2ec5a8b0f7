/*
 * Turns the sign-up fields and a copy of the session's state into what the sheet shows and sends.
 * Nothing is kept between calls, so each answer depends on its arguments alone. Names pass through
 * `trimmed` both before the board is asked and when its answer is compared, which is what lets the
 * two match. `canSubmit` builds on `availabilityStatus` and `passwordProblem`, which also decide
 * the status line and whether the password hint shows, so the button and the texts judge by the
 * same rules.
 */
#include "register/RegisterForm.h"

#include <QTextBoundaryFinder>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isTrimmed(QChar c)
{
    return c == u' ' || c == u'\t';
}

struct CharacterKinds {
    bool hasLetter = false;
    bool hasNumber = false;
    bool hasSymbol = false; // neither a letter, a number nor whitespace
};

// Each perceived character is judged by its first code point, so that a letter keeps its combining marks and
// an emoji sequence counts once, as a symbol.
CharacterKinds characterKinds(const QString& text)
{
    CharacterKinds kinds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && end > start; end = finder.toNextBoundary()) {
        // `toUcs4` joins a surrogate pair, so an emoji stored as two units is judged as one code
        // point. As only the first code point counts, "e" plus U+0301 is a letter and adds no
        // symbol, while a keycap emoji ("1", U+FE0F, U+20E3) is a number.
        const char32_t first = QStringView(text).mid(start, end - start).toUcs4().value(0);
        if (QChar::isLetter(first))
            kinds.hasLetter = true;
        else if (QChar::isNumber(first))
            kinds.hasNumber = true;
        else if (!QChar::isSpace(first))
            kinds.hasSymbol = true;
        start = end;
    }
    return kinds;
}

} // namespace

// A snapshot by value: later changes in the session need a new call. Values are matched to the
// fields by position, and neighbours such as `isChecking` and `isRegistering` share a type, so a
// swapped order would still compile.
RegisterForm::SessionState RegisterForm::SessionState::of(const RegisterSession& session)
{
    return { session.isConnected(), session.connectionError(), session.policy(), session.availability(),
        session.isChecking(), session.isRegistering(), session.registeredUsername(), session.lastError() };
}

QString RegisterForm::trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start]))
        ++start;
    // `start` is final by now, so text made only of blanks stops with both ends equal and yields
    // an empty string.
    while (end > start && isTrimmed(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

int RegisterForm::characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

RegisterForm::Mode RegisterForm::mode(bool showGuidelines, const SessionState& session)
{
    // The guidelines win over the welcome view, so they can be opened from either of the other two
    // views.
    if (showGuidelines)
        return Mode::guidelines;
    if (session.registeredUsername)
        return Mode::welcome;
    return Mode::form;
}

QString RegisterForm::title(Mode mode)
{
    switch (mode) {
    case Mode::guidelines:
        return u"Community Guidelines"_s;
    case Mode::welcome:
        return u"Welcome"_s;
    case Mode::form:
        break;
    }
    return u"Create Account"_s;
}

std::optional<QString> RegisterForm::nameToCheck(const QString& username)
{
    // Trimmed before counting: " a " has one character and is not checked, " ab " is checked as
    // "ab".
    const QString name = trimmed(username);
    if (characterCount(name) < shortestCheckedName)
        return std::nullopt;
    return name;
}

std::optional<RegisterForm::AvailabilityStatus> RegisterForm::availabilityStatus(
    const std::optional<RegisterSession::Availability>& availability, const QString& username)
{
    if (!availability)
        return std::nullopt;
    // The session stores an empty name when the board's answer carries none; without the empty
    // test, that answer would match a blank field.
    const QString name = trimmed(username);
    // An answer for another name, even one that differs only in letter case, says nothing about this one.
    if (availability->username != name || name.isEmpty())
        return std::nullopt;
    if (availability->available)
        return AvailabilityStatus { u"Available"_s, true };
    return AvailabilityStatus { availability->reason.value_or(u"Not available"_s), false };
}

std::optional<QString> RegisterForm::passwordProblem(
    const std::optional<RegistrationPolicy>& policy, const QString& password)
{
    // Without a policy nothing can be judged, so no problem here doesn't mean the password is
    // acceptable; `canSubmit` requires the policy first for that reason.
    if (!policy)
        return std::nullopt;
    // Only the first broken rule is reported. With a minimum of 8 and letters and numbers
    // required, "abc" gets the length text and "abcdefgh" the one about numbers. Blanks at the
    // ends count, since the password is never trimmed.
    if (characterCount(password) < policy->minLength)
        return u"At least %1 characters."_s.arg(policy->minLength);
    const CharacterKinds kinds = characterKinds(password);
    if (policy->requireLetterAndNumber && !(kinds.hasLetter && kinds.hasNumber))
        return u"Needs both letters and numbers."_s;
    if (policy->requireSymbol && !kinds.hasSymbol)
        return u"Needs a symbol."_s;
    return std::nullopt;
}

bool RegisterForm::canSubmit(const SessionState& session, const Fields& fields)
{
    if (!session.isConnected || !session.policy || !session.policy->allowNewUsers)
        return false;
    const std::optional<AvailabilityStatus> status
        = availabilityStatus(session.availability, fields.username);
    if (!status || !status->available)
        return false;
    if (passwordProblem(session.policy, fields.password) || session.isRegistering)
        return false;
    const QString email = trimmed(fields.email);
    // The address is optional; one that is given only has to contain an "@".
    return email.isEmpty() || email.contains(u'@');
}

std::optional<RegisterForm::Line> RegisterForm::banner(
    const SessionState& session, const QString& favoriteName)
{
    // Tested before `isConnected`, because a lost connection sets the error and clears that flag;
    // the other order would show "Connecting to…" for it.
    if (session.connectionError)
        return Line { *session.connectionError, u"exclamationmark.triangle"_s, Tone::red };
    if (!session.isConnected)
        return Line { u"Connecting to %1…"_s.arg(titleName(favoriteName)),
            u"antenna.radiowaves.left.and.right"_s, Tone::secondary };
    if (session.policy && !session.policy->allowNewUsers)
        return Line { u"%1 is not accepting new users right now."_s.arg(titleName(session.policy->bbsName)),
            u"hand.raised"_s, Tone::orange };
    return std::nullopt;
}

QString RegisterForm::accountTitle(
    const std::optional<RegistrationPolicy>& policy, const QString& favoriteName)
{
    // The favourite's name stands in until the policy brings the board's own.
    return u"Account on %1"_s.arg(titleName(policy ? policy->bbsName : favoriteName));
}

std::optional<RegisterForm::Line> RegisterForm::statusLine(
    const SessionState& session, const QString& username)
{
    // A new check leaves the previous answer in the session, so the running check has to be tested
    // before that answer.
    if (session.isChecking && !trimmed(username).isEmpty())
        return Line { u"Checking…"_s, u"hourglass"_s, Tone::secondary };
    const std::optional<AvailabilityStatus> status = availabilityStatus(session.availability, username);
    if (!status)
        return std::nullopt;
    if (status->available)
        return Line { status->text, u"checkmark.circle.fill"_s, Tone::green };
    return Line { status->text, u"xmark.circle.fill"_s, Tone::red };
}

bool RegisterForm::showsPasswordProblem(const std::optional<RegistrationPolicy>& policy, const Fields& fields)
{
    return passwordProblem(policy, fields.password) && (!fields.password.isEmpty() || fields.useOwnPassword);
}

QString RegisterForm::shownPassword(const QString& password, bool revealed)
{
    // The row of dots has a fixed length, so it doesn't give away how long the password is.
    return revealed ? password : QString(hiddenPasswordLength, QChar(0x2022));
}

QString RegisterForm::passwordHelp(bool useOwnPassword)
{
    if (useOwnPassword)
        return u"Saved in your keyring and used to log in automatically. Your password manager can fill this "
               u"field."_s;
    return u"Saved in your keyring, so you never need to type it. To keep it in a password manager too, copy "
           u"it now or later from the board's favorite."_s;
}

QString RegisterForm::createTitle(bool isRegistering)
{
    return isRegistering ? u"Creating…"_s : u"Create"_s;
}

bool RegisterForm::showsLanguagePicker(const std::optional<RegistrationPolicy>& policy)
{
    return policy && policy->languages.size() >= 2;
}

QString RegisterForm::adoptPolicyLanguage(
    const QString& language, const std::optional<RegistrationPolicy>& policy)
{
    if (!policy)
        return language;
    // Codes must match exactly. With "de" chosen and "en" and "fr" offered, the board's default is
    // taken, as it is when the list is empty.
    for (const RegistrationPolicy::Language& offered : policy->languages)
        if (offered.code == language)
            return language;
    return policy->defaultLanguage;
}

RegisterForm::Submission RegisterForm::submission(const Fields& fields)
{
    // A blank address becomes no value, while a blank real name or location stays an empty string,
    // which `registerAccount` leaves out of the request. The password goes out exactly as entered.
    const QString email = trimmed(fields.email);
    return { trimmed(fields.username), fields.password, email.isEmpty() ? std::nullopt : std::optional(email),
        trimmed(fields.realName), trimmed(fields.location), fields.language };
}

QString RegisterForm::welcomeHeadline(const QString& username)
{
    return u"You're in, %1!"_s.arg(titleName(username));
}

QString RegisterForm::welcomeSubtitle(bool loginSaved)
{
    if (loginSaved)
        return u"Your login is saved. Where would you like to go?"_s;
    return u"Your login couldn't be saved in the keyring, so keep this password somewhere safe. It is used "
           "once for the window you open now. Where would you like to go?"_s;
}

QString RegisterForm::titleName(const QString& name)
{
    if (name.size() <= titleNameLimit)
        return name;
    // The limit counts UTF-16 units. If the 48th is the first half of a surrogate pair, it is
    // dropped too: 47 letters followed by an emoji become the 47 letters and the ellipsis, not a
    // broken character.
    qsizetype end = titleNameLimit;
    if (name.at(end - 1).isHighSurrogate())
        --end;
    return name.left(end) + QChar(0x2026);
}

} // namespace tavren

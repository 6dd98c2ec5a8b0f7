// The sign-up form's decisions as tables: trimming and perceived characters, the name's status, the password
// rules over letters, numbers and symbols of any script, when "Create" is allowed, the banner and lines, the
// language that is sent and the request itself.

#include "register/RegisterForm.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;
using Availability = RegisterSession::Availability;
using Tone = RegisterForm::Tone;

namespace {

// The defaults ask for eight characters and nothing else. Languages are left as the type sets
// them, so a test about languages fills them in itself.
RegistrationPolicy policy(qint64 minLength = 8, bool letterAndNumber = false, bool symbol = false)
{
    // New users are allowed here, so a test that needs a closed board has to switch that off
    // itself.
    RegistrationPolicy made;
    made.allowNewUsers = true;
    made.bbsName = u"Night Owl"_s;
    made.minLength = minLength;
    made.requireLetterAndNumber = letterAndNumber;
    made.requireSymbol = symbol;
    return made;
}

// A session that is ready for "Create" with `fields()`: connected, the policy in, the name available.
RegisterForm::SessionState readySession()
{
    RegisterForm::SessionState state;
    state.isConnected = true;
    // Eight characters with letters and numbers, which "abcd1234" in `readyFields()` just meets.
    state.policy = policy(8, true);
    // The name is exactly what the username in `readyFields()` trims to. If one is changed without
    // the other, the answer no longer belongs to the typed name and "Create" is refused.
    state.availability = Availability { u"new user"_s, true, std::nullopt };
    return state;
}

// The username has spaces and tabs around it on purpose, so the ready state also shows that the
// trimmed name is the one compared. The e-mail and the other fields stay at their defaults.
RegisterForm::Fields readyFields()
{
    RegisterForm::Fields fields;
    fields.username = u" \tnew user\t "_s;
    fields.password = u"abcd1234"_s;
    return fields;
}

// Both functions feed the other rules: names are trimmed before they are compared, and lengths are
// counted in characters as a reader sees them, not in UTF-16 units.
TEST(RegisterForm, TrimsSpacesAndTabsOnlyAndCountsPerceivedCharacters)
{
    EXPECT_EQ(RegisterForm::trimmed(u" \t a b \t "_s), u"a b"_s);
    EXPECT_EQ(RegisterForm::trimmed(u"\nab\n"_s), u"\nab\n"_s) << "line breaks stay";
    EXPECT_EQ(RegisterForm::trimmed(u"\u00A0ab"_s), u"\u00A0ab"_s) << "only the space character itself";
    // `QString::size()` would give other numbers: 2 for the accented e, 8 for the family (three
    // pairs and two joiners) and 4 for the flag, where 1 is expected each time.
    const std::pair<QString, int> counts[] = {
        { u""_s, 0 },
        { u"e\u0301"_s, 1 }, // e and a combining acute accent
        { u"\U0001F600"_s, 1 }, // one emoji, two UTF-16 units
        { u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, 1 }, // a family joined by zero-width joiners
        { u"\U0001F1E9\U0001F1EA"_s, 1 }, // a flag of two regional indicators
        { u"ab"_s, 2 },
    };
    for (const auto& [text, count] : counts)
        EXPECT_EQ(RegisterForm::characterCount(text), count) << text.toStdString();
}

// Trimming comes first and counting second. " a\t" is three units as typed but one character after
// trimming, so nothing is asked, while " ab " leaves two and is checked as "ab".
TEST(RegisterForm, ANameIsCheckedOnceItHasTwoCharactersAfterTrimming)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        { u""_s, std::nullopt }, { u"   "_s, std::nullopt }, { u" a\t"_s, std::nullopt },
        { u"e\u0301"_s, std::nullopt }, // one perceived character in two code points
        { u"\U0001F600"_s, std::nullopt }, { u" ab "_s, u"ab"_s },
        { u"  dark  knight "_s, u"dark  knight"_s }, // inner spaces as typed
    };
    for (const auto& [typed, checked] : cases)
        EXPECT_EQ(RegisterForm::nameToCheck(typed), checked) << typed.toStdString();
}

// An answer can arrive after the user has typed on. It is shown only while the trimmed field
// equals the name it was given for, letter case included, so an old answer never labels a new
// name.
TEST(RegisterForm, AvailabilityStatusBelongsToTheTrimmedNameExactly)
{
    struct Case {
        std::optional<Availability> answer;
        QString typed;
        // The text to show, and whether it is good news. No value means that no status is shown.
        std::optional<RegisterForm::AvailabilityStatus> status;
    };
    // An empty name gets no status even though the answer's name is empty too and would match. A
    // refusal shows the board's reason, or "Not available" if there was none.
    const Case cases[] = {
        { std::nullopt, u"alice"_s, std::nullopt },
        { Availability { u"alice"_s, true, std::nullopt }, u"  alice\t"_s, { { u"Available"_s, true } } },
        { Availability { u"alice"_s, true, std::nullopt }, u"Alice"_s, std::nullopt }, // letter case differs
        { Availability { u"alice"_s, true, std::nullopt }, u"alicex"_s, std::nullopt },
        { Availability { u""_s, true, std::nullopt }, u"  "_s, std::nullopt },
        { Availability { u"sysop"_s, false, u"That name is taken."_s }, u"sysop"_s,
            { { u"That name is taken."_s, false } } },
        { Availability { u"sysop"_s, false, std::nullopt }, u"sysop"_s, { { u"Not available"_s, false } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegisterForm::availabilityStatus(c.answer, c.typed), c.status) << c.typed.toStdString();
}

// Only one problem is reported at a time, the first that applies. The table therefore also fixes
// the order: "abc" breaks all three rules and reports the length alone.
TEST(RegisterForm, PasswordRulesApplyInOrderOverPerceivedCharactersOfEveryScript)
{
    struct Case {
        QString password;
        RegistrationPolicy rules;
        std::optional<QString> problem;
    };
    const QString letters = u"Needs both letters and numbers."_s;
    const QString symbol = u"Needs a symbol."_s;
    // The accented row takes 13 UTF-16 units and the emoji row 14, yet both count as seven and
    // miss the minimum of eight. Eight spaces do reach the length, so they fail on the next rule
    // instead. "abcd 1234" has nine characters with letters and numbers, and still lacks a symbol
    // because a space is not one.
    const Case cases[] = {
        { u""_s, policy(8), u"At least 8 characters."_s },
        { u"abcdefg"_s, policy(8), u"At least 8 characters."_s },
        { u"abcdefgh"_s, policy(8), std::nullopt },
        // Seven perceived characters however many code units they take.
        { u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u03011"_s, policy(8, true), u"At least 8 characters."_s },
        { u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"_s, policy(8),
            u"At least 8 characters."_s },
        // The length comes first, then letters and numbers, then the symbol.
        { u"abc"_s, policy(8, true, true), u"At least 8 characters."_s },
        { u"abcdefgh"_s, policy(8, true, true), letters },
        { u"12345678"_s, policy(8, true), letters },
        { u"abcd1234"_s, policy(8, true, true), symbol },
        { u"abcd1234!"_s, policy(8, true, true), std::nullopt },
        // Letters and digits of other scripts count as letters and numbers.
        { u"жжжж\u0663\u0663\u0663\u0663"_s, policy(8, true), std::nullopt }, // Cyrillic and Arabic-Indic
        { u"日本語日本語12"_s, policy(8, true), std::nullopt },
        { u"abcdefg\u0966"_s, policy(8, true), std::nullopt }, // a Devanagari zero
        // Whitespace is neither a letter, a number nor a symbol.
        { u"abcd 1234"_s, policy(8, true, true), symbol },
        { u"        "_s, policy(8, true), letters },
        { u"abcd\t1234"_s, policy(8, false, true), symbol },
        // A letter with a combining mark is a letter; an emoji is a symbol.
        { u"e\u0301e\u0301e\u0301e\u03011234"_s, policy(8, true, true), symbol },
        { u"abcd1234\U0001F511"_s, policy(8, true, true), std::nullopt },
        { u"abcd1234\u00A7"_s, policy(8, true, true), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegisterForm::passwordProblem(c.rules, c.password), c.problem) << c.password.toStdString();
    // Until a policy has arrived there is nothing to judge by, so even an empty password has no
    // problem.
    EXPECT_EQ(RegisterForm::passwordProblem(std::nullopt, u""_s), std::nullopt) << "no policy, no rules";
    // Four groups of four and three hyphens make 19 characters, one short of the 20 asked for.
    // Generated passwords go through the same rules as typed ones.
    EXPECT_EQ(
        RegisterForm::passwordProblem(policy(20), u"ABCD-EFGH-JKLM-NPQR"_s), u"At least 20 characters."_s)
        << "a generated password is shorter than a long minimum";
}

// The ready state is checked first, so that a refusal in the table can only come from the change
// its row makes.
TEST(RegisterForm, CreateNeedsEveryConditionAtOnce)
{
    EXPECT_TRUE(RegisterForm::canSubmit(readySession(), readyFields()));
    struct Case {
        const char* what;
        // Receives fresh copies of the ready state and fields and may alter either of them.
        std::function<void(RegisterForm::SessionState&, RegisterForm::Fields&)> change;
        bool allowed;
    };
    // The e-mail is optional: blank counts as not given, and otherwise an @ is the only thing
    // asked for, so "a@" passes and "abc" does not. "abcdefgh" is long enough but has no number.
    // An earlier error does not block another attempt.
    const Case cases[] = {
        { "not connected", [](auto& s, auto&) { s.isConnected = false; }, false },
        { "no policy", [](auto& s, auto&) { s.policy.reset(); }, false },
        { "no new users", [](auto& s, auto&) { s.policy->allowNewUsers = false; }, false },
        { "no answer", [](auto& s, auto&) { s.availability.reset(); }, false },
        { "taken", [](auto& s, auto&) { s.availability->available = false; }, false },
        { "answer for another case", [](auto&, auto& f) { f.username = u"New User"_s; }, false },
        { "one character", [](auto& s, auto& f) { f.username = u"n"_s, s.availability->username = u"n"_s; },
            true }, // the board's word is what counts; the form only asks for two
        { "password breaks the rules", [](auto&, auto& f) { f.password = u"abcdefgh"_s; }, false },
        { "registering", [](auto& s, auto&) { s.isRegistering = true; }, false },
        { "e-mail without @", [](auto&, auto& f) { f.email = u"abc"_s; }, false },
        { "e-mail of spaces", [](auto&, auto& f) { f.email = u"  \t "_s; }, true },
        { "e-mail a@", [](auto&, auto& f) { f.email = u"a@"_s; }, true },
        { "an earlier rejection", [](auto& s, auto&) { s.lastError = u"The board says no."_s; }, true },
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that one row's change cannot carry over into the next.
        RegisterForm::SessionState state = readySession();
        RegisterForm::Fields fields = readyFields();
        c.change(state, fields);
        EXPECT_EQ(RegisterForm::canSubmit(state, fields), c.allowed) << c.what;
    }
}

// One state is built up step by step, so the order of the steps shows which message wins when
// several could apply.
TEST(RegisterForm, BannerFollowsTheConnectionThenThePolicy)
{
    using Line = RegisterForm::Line;
    // Not connected and without an error, which the banner reads as still connecting.
    RegisterForm::SessionState state;
    EXPECT_EQ(RegisterForm::banner(state, u"Owl Board"_s),
        (Line { u"Connecting to Owl Board…"_s, u"antenna.radiowaves.left.and.right"_s, Tone::secondary }));
    state.isConnected = true;
    EXPECT_EQ(RegisterForm::banner(state, u"Owl Board"_s), std::nullopt) << "connected, policy not in yet";
    state.policy = policy();
    EXPECT_EQ(RegisterForm::banner(state, u"Owl Board"_s), std::nullopt);
    state.policy->allowNewUsers = false;
    // The text uses the policy's "Night Owl" rather than the "Owl Board" passed in, as the board's
    // own name is known by now.
    EXPECT_EQ(RegisterForm::banner(state, u"Owl Board"_s),
        (Line { u"Night Owl is not accepting new users right now."_s, u"hand.raised"_s, Tone::orange }));
    state.connectionError = u"Connection lost."_s;
    // The policy still refuses new users and the session still counts as connected, so this shows
    // that a connection error goes before both.
    EXPECT_EQ(RegisterForm::banner(state, u"Owl Board"_s),
        (Line { u"Connection lost."_s, u"exclamationmark.triangle"_s, Tone::red }));
    state.isConnected = false;
    EXPECT_EQ(RegisterForm::banner(state, u"Owl Board"_s)->text, u"Connection lost."_s);

    // The name passed in serves until a policy brings the board's own.
    EXPECT_EQ(RegisterForm::accountTitle(std::nullopt, u"Owl Board"_s), u"Account on Owl Board"_s);
    EXPECT_EQ(RegisterForm::accountTitle(policy(), u"Owl Board"_s), u"Account on Night Owl"_s);
}

// The line has two sources: a running check, which wins over an older answer, and then the answer,
// if it belongs to the name in the field.
TEST(RegisterForm, StatusLineShowsCheckingWhileTheFieldIsNotBlank)
{
    using Line = RegisterForm::Line;
    RegisterForm::SessionState state;
    state.isChecking = true;
    state.availability = Availability { u"abc"_s, true, std::nullopt };
    EXPECT_EQ(RegisterForm::statusLine(state, u"abcd"_s),
        (Line { u"Checking…"_s, u"hourglass"_s, Tone::secondary }))
        << "even after the name changed again";
    // A blank field hides the line even though the check is still running.
    EXPECT_EQ(RegisterForm::statusLine(state, u" \t"_s), std::nullopt);
    state.isChecking = false;
    EXPECT_EQ(RegisterForm::statusLine(state, u"abc"_s),
        (Line { u"Available"_s, u"checkmark.circle.fill"_s, Tone::green }));
    state.availability = Availability { u"abc"_s, false, std::nullopt };
    EXPECT_EQ(RegisterForm::statusLine(state, u"abc"_s),
        (Line { u"Not available"_s, u"xmark.circle.fill"_s, Tone::red }));
    // The answer for "abc" is still stored but says nothing about "abcd", so no line is shown.
    EXPECT_EQ(RegisterForm::statusLine(state, u"abcd"_s), std::nullopt);
}

// Covers the small texts around the password field, and then which page the form shows and how it
// is titled.
TEST(RegisterForm, PasswordLinesAndTitles)
{
    RegisterForm::Fields fields;
    fields.password = u""_s;
    EXPECT_FALSE(RegisterForm::showsPasswordProblem(policy(), fields)) << "nothing generated yet to judge";
    // The same empty password is now judged, because in this mode the user is the one who has to
    // fill it in.
    fields.useOwnPassword = true;
    EXPECT_TRUE(RegisterForm::showsPasswordProblem(policy(), fields)) << "the own password, empty at first";
    fields.password = u"abcdefgh"_s;
    EXPECT_FALSE(RegisterForm::showsPasswordProblem(policy(), fields)) << "no problem";
    EXPECT_FALSE(RegisterForm::showsPasswordProblem(std::nullopt, fields));

    // The mask is always twelve bullets, for a password of two characters as for one of 19, so it
    // does not give the length away.
    EXPECT_EQ(RegisterForm::shownPassword(u"ab"_s, false), QString(12, QChar(0x2022)));
    EXPECT_EQ(RegisterForm::shownPassword(u"ABCD-EFGH-JKLM-NPQR"_s, false), QString(12, QChar(0x2022)));
    EXPECT_EQ(RegisterForm::shownPassword(u"ab"_s, true), u"ab"_s);
    EXPECT_TRUE(RegisterForm::passwordHelp(true).startsWith(u"Saved in your keyring and used to log in"_s));
    EXPECT_TRUE(RegisterForm::passwordHelp(false).startsWith(u"Saved in your keyring, so you never need"_s));
    EXPECT_EQ(RegisterForm::createTitle(true), u"Creating…"_s);
    EXPECT_EQ(RegisterForm::createTitle(false), u"Create"_s);

    RegisterForm::SessionState state;
    // The flag alone leads to the guidelines page. Without it, the session decides: a registered
    // name means the welcome page, and otherwise the form is shown.
    EXPECT_EQ(RegisterForm::mode(true, state), RegisterForm::Mode::guidelines);
    EXPECT_EQ(RegisterForm::mode(false, state), RegisterForm::Mode::form);
    state.registeredUsername = u"newbie"_s;
    EXPECT_EQ(RegisterForm::mode(false, state), RegisterForm::Mode::welcome);
    EXPECT_EQ(RegisterForm::title(RegisterForm::Mode::guidelines), u"Community Guidelines"_s);
    EXPECT_EQ(RegisterForm::title(RegisterForm::Mode::form), u"Create Account"_s);
    EXPECT_EQ(RegisterForm::title(RegisterForm::Mode::welcome), u"Welcome"_s);
    EXPECT_EQ(RegisterForm::welcomeHeadline(u"newbie"_s), u"You're in, newbie!"_s);
}

// Two decisions from the same offer: which language the form takes over, and whether the user gets
// to choose one.
TEST(RegisterForm, TheLanguageFollowsTheBoardsOffer)
{
    const RegistrationPolicy::Language english { u"en"_s, u"English"_s };
    const RegistrationPolicy::Language german { u"de"_s, u"Deutsch"_s };
    struct Case {
        QString current;
        QList<RegistrationPolicy::Language> offered;
        QString defaultLanguage;
        QString adopted;
        bool picker;
    };
    // The current language is kept if the board offers it, and otherwise the board's default is
    // taken without checking that it is offered, as "xx" shows. A picker appears from two
    // languages on, since one leaves nothing to choose.
    const Case cases[] = {
        { u"de"_s, { english, german }, u"en"_s, u"de"_s, true },
        { u"fr"_s, { english, german }, u"en"_s, u"en"_s, true },
        { u"de"_s, { german }, u"en"_s, u"de"_s, false }, // one language: no picker, the locale's stays
        { u"fr"_s, { german }, u"de"_s, u"de"_s, false },
        { u"fr"_s, {}, u"xx"_s, u"xx"_s, false }, // nothing offered: the default all the same
    };
    for (const Case& c : cases) {
        RegistrationPolicy rules = policy();
        rules.languages = c.offered;
        rules.defaultLanguage = c.defaultLanguage;
        EXPECT_EQ(RegisterForm::adoptPolicyLanguage(c.current, rules), c.adopted) << c.current.toStdString();
        EXPECT_EQ(RegisterForm::showsLanguagePicker(rules), c.picker);
    }
    // Without a policy the current language stays and there is no picker.
    EXPECT_EQ(RegisterForm::adoptPolicyLanguage(u"fr"_s, std::nullopt), u"fr"_s);
    EXPECT_FALSE(RegisterForm::showsLanguagePicker(std::nullopt));
    EXPECT_EQ(RegisterSession::languageCode(QLocale::c()), u"en"_s) << "a locale without a language";
}

// Only the password goes out exactly as typed, since spaces in it are part of the secret. The
// other text fields are trimmed at the ends, while the two inner spaces of "dark  knight" stay.
TEST(RegisterForm, TheRequestCarriesTrimmedFieldsAndThePasswordAsTyped)
{
    RegisterForm::Fields fields;
    fields.username = u"\t dark  knight "_s;
    fields.password = u" pass word \t"_s;
    fields.email = u"  \t"_s;
    fields.realName = u"  Ann  "_s;
    fields.location = u"\t"_s;
    fields.language = u"de"_s;
    // Blank fields are not all treated alike: a blank e-mail becomes no value, while a blank
    // location becomes an empty string.
    EXPECT_EQ(RegisterForm::submission(fields),
        (RegisterForm::Submission {
            u"dark  knight"_s, u" pass word \t"_s, std::nullopt, u"Ann"_s, u""_s, u"de"_s }));
    fields.email = u" a@b.example "_s;
    EXPECT_EQ(RegisterForm::submission(fields).email, u"a@b.example"_s);
}

} // namespace

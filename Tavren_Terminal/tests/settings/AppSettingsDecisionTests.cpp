// The settings window's decisions as plain functions: no widgets.
#include "SettingsTestSupport.h"

#include "settings/AppSettings.h"
#include "settings/BoardCertificateRows.h"

#include <TavrenANSI/richtext/PixelSprite.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavren {
namespace {

// Checks how stored settings become the texts, numbers and enabled states the settings window
// shows, by calling the deciding functions directly. Several tests walk a table of cases and print
// the inputs on failure, so a new case is a new row. A font size passes through separate steps:
// storedSize reads a number or nothing, shownSize holds it to a range, and offsetText gives its
// distance from the standard size. Tests that read or write settings do so through the Defaults of
// a SettingsFixture.
TEST(AppSettingsDecisions, OffsetTextTruncatesTowardZeroAndSubtractsTheStandardSize)
{
    struct Case {
        double size;
        int standard;
        const char* text;
    };
    // The fraction is dropped before subtracting: 11.9 becomes 11, and 11 - 12 gives "-1", while
    // 12.9 becomes 12 and gives "+0" where rounding would give "+1". Zero carries a plus sign, and
    // a size that is not a number reads as no offset.
    const Case cases[] = {
        { 12, 12, "+0" },
        { 9, 12, "-3" },
        { 24, 12, "+12" },
        { 10, 14, "-4" },
        { 28, 14, "+14" },
        { 12.9, 12, "+0" },
        { 11.9, 12, "-1" },
        // Truncation toward zero, not flooring: -0.5 is 0, so 12 below the standard reads as -12.
        { -0.5, 12, "-12" },
        { std::numeric_limits<double>::quiet_NaN(), 12, "+0" },
    };
    for (const Case& each : cases)
        EXPECT_EQ(AppSettings::offsetText(each.size, each.standard), QString::fromLatin1(each.text))
            << each.size << " against " << each.standard;
    // Sizes no stepper stores still give a short signed number, not an overflow.
    for (const double huge : { 1e300, std::numeric_limits<double>::infinity() }) {
        EXPECT_TRUE(AppSettings::offsetText(huge, 12).startsWith(u'+')) << huge;
        EXPECT_TRUE(AppSettings::offsetText(-huge, 12).startsWith(u'-')) << -huge;
        // Only the sign and the length are fixed for such sizes, not the digits. A sign and the
        // ten digits of a 32-bit number take 11 characters, so 12 is enough, while 1e300 written
        // out would not fit.
        EXPECT_LE(AppSettings::offsetText(huge, 12).size(), 12) << huge;
    }
}

TEST(AppSettingsDecisions, AStoredSizeShowsTruncatedAndHeldToItsStepper)
{
    struct Case {
        double stored;
        AppSettings::SizeRange range;
        int shown;
    };
    // Truncation and limits work together: 8.99 drops to 8 and is raised to the chat minimum of 9,
    // while 24.7 drops to 24 and stays. Infinities end at the nearer limit, but a value that is
    // not a number has no nearer end and gives the standard size, 12 for chat and 14 for mail.
    const Case cases[] = {
        { 12, AppSettings::chatSizeRange, 12 },
        { 9, AppSettings::chatSizeRange, 9 },
        { 8.99, AppSettings::chatSizeRange, 9 },
        { 24.7, AppSettings::chatSizeRange, 24 },
        { 40, AppSettings::chatSizeRange, 24 },
        { -3, AppSettings::chatSizeRange, 9 },
        { 9, AppSettings::mailSizeRange, 10 },
        { 30, AppSettings::mailSizeRange, 28 },
        { std::numeric_limits<double>::quiet_NaN(), AppSettings::chatSizeRange, 12 },
        { std::numeric_limits<double>::quiet_NaN(), AppSettings::mailSizeRange, 14 },
        { std::numeric_limits<double>::infinity(), AppSettings::mailSizeRange, 28 },
        { -std::numeric_limits<double>::infinity(), AppSettings::mailSizeRange, 10 },
    };
    for (const Case& each : cases)
        EXPECT_EQ(AppSettings::shownSize(each.stored, each.range), each.shown)
            << each.stored << " in " << each.range.minimum << "…" << each.range.maximum;
}

TEST(AppSettingsDecisions, AStoredSizeThatIsNotANumberCountsAsAbsent)
{
    SettingsFixture fixture;
    Defaults& defaults = fixture.defaults();
    // Absent from the file, the registered default answers.
    EXPECT_EQ(AppSettings::storedSize(defaults, AppSettings::chatFontSizeKey), 12);
    defaults.setValue("chatFontSize", "large");
    // A stored word is not replaced by the registered default of 12. The caller gets no value and
    // has to deal with that itself.
    EXPECT_EQ(AppSettings::storedSize(defaults, AppSettings::chatFontSizeKey), std::nullopt);
    defaults.setValue("chatFontSize", 15.5);
    // The fraction survives reading; dropping it is left to shownSize.
    EXPECT_EQ(AppSettings::storedSize(defaults, AppSettings::chatFontSizeKey), 15.5);
}

TEST(AppSettingsDecisions, OnlyAllowNotificationsAndPlaySoundDecideWhichControlsAreLive)
{
    struct Case {
        bool notifications, sound;
        bool playSound, picker, notifyMeAbout;
    };
    // Play Sound depends on notifications alone, so it can be switched on again after being
    // switched off. The picker needs both: in the third row sound is still on, but without
    // notifications the picker is disabled.
    const Case cases[] = {
        { true, true, true, true, true },
        { true, false, true, false, true },
        { false, true, false, false, false },
        { false, false, false, false, false },
    };
    for (const Case& each : cases) {
        const AppSettings::NotificationSwitches switches { each.notifications, each.sound };
        EXPECT_EQ(switches.playSoundEnabled(), each.playSound) << each.notifications << each.sound;
        EXPECT_EQ(switches.soundPickerEnabled(), each.picker) << each.notifications << each.sound;
        EXPECT_EQ(switches.notifyMeAboutEnabled(), each.notifyMeAbout) << each.notifications << each.sound;
        // The badge switch stays enabled in all four combinations, even with notifications off.
        EXPECT_TRUE(switches.appBadgeEnabled());
    }
}

TEST(AppSettingsDecisions, TheMailSwitchIsOnWhileEitherKeyIsAndWritesTheSoundKeyFirst)
{
    struct Case {
        bool sound, badge, shown;
    };
    const Case cases[] = {
        { true, true, true },
        { true, false, true },
        { false, true, true },
        { false, false, false },
    };
    for (const Case& each : cases) {
        // A new fixture for each row, so the writes made for one row cannot leak into the next.
        SettingsFixture fixture;
        Defaults& defaults = fixture.defaults();
        defaults.setValue("mailSoundEnabled", each.sound);
        defaults.setValue("mailBadgeEnabled", each.badge);
        EXPECT_EQ(AppSettings::mailNotifications(defaults), each.shown) << each.sound << each.badge;

        // The opposite of the shown state is written first and then the shown state again, so the
        // switch is moved in both directions from each starting point.
        for (const bool on : { !each.shown, each.shown }) {
            const ChangeRecorder changes(defaults);
            AppSettings::setMailNotifications(defaults, on);
            // Both keys are expected in this order even if one already holds the new value. With
            // sound on and badge off, writing false changes only the sound, yet the badge key is
            // reported too. The recorder is made anew for each write, so earlier changes are not
            // counted.
            EXPECT_EQ(changes.keys, (QStringList { "mailSoundEnabled", "mailBadgeEnabled" }));
            EXPECT_EQ(defaults.value("mailSoundEnabled"), QVariant(on));
            EXPECT_EQ(defaults.value("mailBadgeEnabled"), QVariant(on));
        }
    }
}

TEST(AppSettingsDecisions, ThePictureRowNamesTheSpriteOrSaysInitials)
{
    // Taking whichever sprite comes first keeps the test independent of particular ids. The list
    // must not be empty, and the id needs a lower-case letter for the upper-case row below to
    // differ from it.
    const PixelSprite& sprite = PixelSprite::all().front();
    const QString spriteID = QString::fromStdString(sprite.id);
    struct Case {
        std::optional<QString> stored;
        QString detail;
    };
    const Case cases[] = {
        { std::nullopt, "Initials" },
        { QString(""), "Initials" },
        { spriteID, QString::fromStdString(sprite.name) },
        { spriteID.toUpper(), "Initials" }, // ids are compared exactly
        { QString("no-such-sprite"), "Initials" },
    };
    for (const Case& each : cases) {
        const AppSettings::PictureRow row = AppSettings::pictureRow(each.stored);
        EXPECT_EQ(row.detail, each.detail) << each.stored.value_or("<absent>").toStdString();
        EXPECT_EQ(row.title, "Your Picture");
        EXPECT_EQ(row.avatarName, "Aa");
        EXPECT_EQ(row.avatarSize, 36);
        // The avatar draws what is stored: the view falls back to initials for an unknown id by itself.
        EXPECT_EQ(row.avatar, each.stored);
    }
}

TEST(AppSettingsDecisions, TheVersionLineFallsBackForEmptyParts)
{
    // Each part falls back by itself: an empty version becomes "1.0" and an empty build becomes
    // "1", without touching the other part.
    EXPECT_EQ(AppSettings::versionText("2.3", "417"), "2.3 (417)");
    EXPECT_EQ(AppSettings::versionText("", "417"), "1.0 (417)");
    EXPECT_EQ(AppSettings::versionText("2.3", ""), "2.3 (1)");
    EXPECT_EQ(AppSettings::versionText("", ""), "1.0 (1)");
    // The version without arguments depends on the running program, so only the closing bracket is
    // checked.
    EXPECT_TRUE(AppSettings::versionText().endsWith(u')'));
}

TEST(AppSettingsDecisions, SoundChoicesStoreTheirNamesAndPreviewOnlyOurOwnFiles)
{
    QStringList names, titles;
    for (const AppSettings::SoundChoice& choice : AppSettings::soundChoices()) {
        names << choice.name;
        titles << choice.title;
    }
    // The order matters as well as the names, since soundChoiceIndex answers with a position in
    // this list: "glass-tap" is second and gives 1.
    EXPECT_EQ(names, (QStringList { "wing-flap", "glass-tap", "default" }));
    EXPECT_EQ(titles, (QStringList { "Wing Flap", "Glass Tap", "System Default" }));
    EXPECT_EQ(AppSettings::soundChoiceIndex("glass-tap"), 1);
    // Part of a title is not a match; an unknown name gives no index, not the first entry.
    EXPECT_EQ(AppSettings::soundChoiceIndex("Glass"), std::nullopt);

    using Kind = SoundPlayer::Source::Kind;
    const SoundPlayer::Source system { Kind::themeEvent, "message-new-instant" };
    EXPECT_EQ(AppSettings::previewSource("wing-flap"),
        (SoundPlayer::Source { Kind::ownFile, ":/sounds/wing-flap.wav" }));
    EXPECT_EQ(AppSettings::previewSource("glass-tap"),
        (SoundPlayer::Source { Kind::ownFile, ":/sounds/glass-tap.wav" }));
    // Everything else is the system's sound, never a file named by the setting.
    for (const char* other : { "default", "", "Glass", "none", "../sounds/wing-flap",
             ":/sounds/glass-tap.wav", "/usr/share/sounds/freedesktop/stereo/bell.oga", "wing-flap.wav" })
        EXPECT_EQ(AppSettings::previewSource(other), system) << other;
}

TEST(AppSettingsDecisions, CertificateRowsAreSortedByHostWithFingerprintsInPinOrder)
{
    CertificateTrust::Board trusted;
    trusted.publiclyTrusted = true;
    // This board has a pin, yet its expected row lists no fingerprints: public trust decides the
    // state and leaves the pin out.
    trusted.pins.insert("public.example:443", "aa:aa");
    CertificateTrust::Board twoPorts;
    // Inserted against the expected order, so the fingerprints cannot come out right merely by
    // keeping the order of insertion.
    twoPorts.pins.insert("bbs.example:992", "99:92");
    twoPorts.pins.insert("bbs.example:8443", "84:43");
    CertificateTrust::Board refused;
    // Requiring a trusted certificate is what turns a pinned board from self-signed into refused.
    // Its fingerprint is still listed.
    refused.requireTrusted = true;
    refused.pins.insert("strict.example:443", "44:33");

    // The hosts are given in the reverse of the expected order, so the sorting has work to do.
    const QList<BoardCertificateRow> rows = BoardCertificateRow::rows(
        { { "strict.example", refused }, { "public.example", trusted }, { "bbs.example", twoPorts } });
    using State = BoardCertificateRow::State;
    const QList<BoardCertificateRow> expected {
        // "…:8443" sorts before "…:992" as text.
        { "bbs.example", State::selfSigned, { "84:43", "99:92" } },
        { "public.example", State::trusted, {} },
        { "strict.example", State::selfSignedRefused, { "44:33" } },
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(BoardCertificateRow::stateText(State::trusted), "Trusted certificate");
    EXPECT_EQ(BoardCertificateRow::stateText(State::selfSigned), "Self-signed certificate");
    EXPECT_EQ(BoardCertificateRow::stateText(State::selfSignedRefused), "Self-signed, refused");
    // With no boards there are no rows, not even a placeholder.
    EXPECT_TRUE(BoardCertificateRow::rows({}).isEmpty());
}

} // namespace
} // namespace tavren

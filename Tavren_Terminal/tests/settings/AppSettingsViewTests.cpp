// The settings window offscreen, over settings and a trust store of its own.
#include "AccessibleNames.h"
#include "SettingsTestSupport.h"

#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/UserAvatar.h"
#include "settings/MyAvatar.h"
#include "settings/ui/AppSettingsView.h"
#include "settings/ui/BoardCertificatesSection.h"
#include "settings/ui/NamedColorLabel.h"
#include "settings/ui/OutlinedCheckBox.h"
#include "settings/ui/TextSizeStepper.h"
#include "shell/ui/UtilityWindows.h"

#include <TavrenANSI/richtext/PixelSprite.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavren {
namespace {

// Drives an AppSettingsView offscreen and checks that its controls, the stored settings and the
// certificate trust stay in step in both directions. A test calls open(), which wires the view to
// the fixture's own defaults, trust store and recording sound player, then finds controls by
// object name and clicks them or writes a key from outside the view. The picture and picker
// factories leave traces in pictures_ and pickerDefaults_, so a test can tell what the view asked
// for. Later tests switch palettes and measure drawn colours. SettingsCertificates adds pins
// written straight into the shared suite.
class SettingsWindow : public testing::Test {
protected:
    // The view is handed pointers into the fixture and callbacks that capture it, so the returned
    // view must be gone before the fixture is; a local in the test body is.
    std::unique_ptr<AppSettingsView> open(bool inSettingsWindow = true)
    {
        AppSettingsView::Parts parts;
        parts.defaults = &fixture_.defaults();
        parts.trust = &fixture_.trust();
        parts.sounds = &sounds_;
        parts.inSettingsWindow = inSettingsWindow;
        // Each call is recorded before the avatar is built, so pictures_.back() describes the
        // latest drawing and the list's size counts the drawings. The widget belongs to the parent
        // the view passes in.
        parts.makePicture = [this](const AppSettings::PictureRow& row, QWidget* parent) {
            pictures_ << row;
            return new UserAvatar(row.avatarName, row.avatarSize, false, row.avatar, parent);
        };
        // Remembers which Defaults the view handed over, so that a test can prove the picker
        // writes to the same store the picture row reads.
        parts.makePicker = [this](Defaults& defaults, QWidget* parent) {
            auto* picker = new AvatarPickerView(QString(), defaults, parent);
            pickerDefaults_ = &defaults;
            return picker;
        };
        auto view = std::make_unique<AppSettingsView>(std::move(parts));
        view->show();
        return view;
    }

    // Matches by both type and object name. A missing control is reported by name and null is
    // still returned, so a test that goes on to use the pointer in several steps asserts on it
    // first.
    template <typename T> static T* find(const AppSettingsView& view, const char* name)
    {
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QCheckBox* toggle(const AppSettingsView& view, const char* name)
    {
        return find<QCheckBox>(view, name);
    }
    static QString labelText(const AppSettingsView& view, const char* name)
    {
        return find<QLabel>(view, name)->text();
    }

    Defaults& defaults() { return fixture_.defaults(); }

    SettingsFixture fixture_;
    RecordingSoundPlayer sounds_;
    QList<AppSettings::PictureRow> pictures_;
    // Stays null until the view asks for a picker, which tells a picker never made from one made
    // over the wrong store.
    Defaults* pickerDefaults_ = nullptr;
};

// Runs over a store with no settings written, so what shows here is what each control falls back
// to when its key is absent.
TEST_F(SettingsWindow, AFreshWindowShowsTheDefaults)
{
    const auto view = open();
    EXPECT_EQ(view->sizeHint(), QSize(520, 560));
    EXPECT_FALSE(toggle(*view, "classicLayout")->isChecked());
    // Six switches start on and only the classic layout starts off, so a missing key cannot simply
    // be read as false.
    for (const char* on : { "allowNotifications", "playSound", "countOnAppIcon", "chatNotifications",
             "mailNotifications", "gameNotifications" })
        EXPECT_TRUE(toggle(*view, on)->isChecked()) << on;
    EXPECT_EQ(find<QComboBox>(*view, "soundPicker")->currentText(), "Wing Flap");
    EXPECT_EQ(find<TextSizeStepper>(*view, "chatTextSize")->valueText(), "+0");
    EXPECT_EQ(find<TextSizeStepper>(*view, "mailTextSize")->valueText(), "+0");
    EXPECT_EQ(labelText(*view, "pictureDetail"), "Initials");
    EXPECT_EQ(labelText(*view, "pictureTitle"), "Your Picture");
    EXPECT_EQ(labelText(*view, "versionValue"), AppSettings::versionText());
    EXPECT_EQ(labelText(*view, "platformsValue"), "Linux");
    EXPECT_EQ(labelText(*view, "appName"), "Tavren Terminal");
    EXPECT_EQ(labelText(*view, "appDescription"),
        "A modern ANSI terminal client for BBS systems.\nSupports Telnet, TLS, and SSH connections.");
    QStringList footers;
    for (const QLabel* footer : view->findChildren<QLabel*>("sectionFooter"))
        footers << footer->text();
    EXPECT_TRUE(footers.contains(AppSettingsView::chatFooter));
    EXPECT_TRUE(footers.contains(AppSettingsView::notifyFooter));
    EXPECT_TRUE(footers.contains(BoardCertificatesSection::footerText));
    EXPECT_EQ(footers.size(), 3) << "Mail, Notifications and About have none";
    EXPECT_EQ(view->findChild<QPushButton*>("done"), nullptr);
    QStringList headers;
    for (const QGroupBox* group : view->findChildren<QGroupBox*>())
        headers << group->title();
    // findChildren walks the widget tree in child order, so this comparison fixes the order of the
    // sections as well as their titles.
    EXPECT_EQ(headers,
        (QStringList { "Chat", "Mail", "Notifications", "Notify Me About", "Board Certificates", "About" }));
    // Opening the window writes nothing.
    EXPECT_FALSE(defaults().contains("notificationsEnabled"));
    EXPECT_FALSE(defaults().contains("chatFontSize"));
}

// Checks both directions for each switch that maps to one key. The Mail switch is left out because
// it stands for two keys and has a test of its own.
TEST_F(SettingsWindow, EachSwitchWritesItsKeyAtOnceAndFollowsAChangeMadeElsewhere)
{
    const auto view = open();
    struct Case {
        const char* control;
        const char* key;
    };
    const Case cases[] = {
        { "classicLayout", "chatClassicLayout" },
        { "allowNotifications", "notificationsEnabled" },
        { "playSound", "notificationSound" },
        { "countOnAppIcon", "appBadgeEnabled" },
        { "chatNotifications", "chatNotificationsEnabled" },
        { "gameNotifications", "gameNotificationsEnabled" },
    };
    for (const Case& each : cases) {
        QCheckBox* box = toggle(*view, each.control);
        const bool before = box->isChecked();
        // A click on a disabled button does nothing, so the box is enabled first, whatever the
        // switches it depends on say.
        box->setEnabled(true);
        box->click();
        EXPECT_EQ(defaults().value(each.key), QVariant(!before)) << each.key;
        // Writes the old value from outside the view. The box is read on the next line without
        // running the event loop, so the change has to reach it during setValue itself.
        defaults().setValue(each.key, before);
        EXPECT_EQ(box->isChecked(), before) << each.key;
    }
}

// The sound picker needs both notifications and sound to be on, while the app icon count depends
// on neither. The steps turn off the inner switch first, then the outer one, to tell the two
// dependencies apart.
TEST_F(SettingsWindow, TheNotificationSwitchesGreyOutTheControlsThatDependOnThem)
{
    const auto view = open();
    QWidget* notifyMeAbout = find<QWidget>(*view, "notifyMeAbout");
    // With only the sound off, its own switch has to stay live, or the user could not turn it on
    // again.
    toggle(*view, "playSound")->click();
    EXPECT_TRUE(toggle(*view, "playSound")->isEnabled());
    EXPECT_FALSE(find<QComboBox>(*view, "soundPicker")->isEnabled());

    toggle(*view, "allowNotifications")->click();
    EXPECT_FALSE(toggle(*view, "playSound")->isEnabled());
    EXPECT_FALSE(find<QComboBox>(*view, "soundPicker")->isEnabled());
    EXPECT_FALSE(notifyMeAbout->isEnabled());
    EXPECT_FALSE(toggle(*view, "mailNotifications")->isEnabled());
    // The count on the app icon is independent of notifications, so it must not be greyed with the
    // rest.
    EXPECT_TRUE(toggle(*view, "countOnAppIcon")->isEnabled());

    // Both back on, from elsewhere: everything is live again.
    defaults().setValue("notificationsEnabled", true);
    defaults().setValue("notificationSound", true);
    EXPECT_TRUE(find<QComboBox>(*view, "soundPicker")->isEnabled());
    EXPECT_TRUE(notifyMeAbout->isEnabled());
}

// One box stands for two keys: it is checked when either is on, and a click gives both the same
// new value.
TEST_F(SettingsWindow, TheMailSwitchShowsEitherKeyAndWritesBoth)
{
    // Only the sound key is off. The badge key is absent and counts as on, so the box still opens
    // checked.
    defaults().setValue("mailSoundEnabled", false);
    const auto view = open();
    QCheckBox* mail = toggle(*view, "mailNotifications");
    EXPECT_TRUE(mail->isChecked());

    // Made after the setup write and after the window opens, so it records only what the click
    // changes.
    const ChangeRecorder changes(defaults());
    mail->click();
    // The sound key was already false and is still reported, so the click writes both keys without
    // comparing them with the new value. The order, sound before badge, is part of the check.
    EXPECT_EQ(changes.keys, (QStringList { "mailSoundEnabled", "mailBadgeEnabled" }));
    EXPECT_FALSE(mail->isChecked());
    EXPECT_EQ(defaults().value("mailBadgeEnabled"), QVariant(false));
    // One key turned on is enough to check the box again, even though the sound key stays false.
    defaults().setValue("mailBadgeEnabled", true);
    EXPECT_TRUE(mail->isChecked());
}

// Choosing an entry does two things, storing its name and playing it, while a name that arrives
// from the store must only move the selection.
TEST_F(SettingsWindow, ThePickerStoresTheChoiceAndPreviewsIt)
{
    const auto view = open();
    QComboBox* picker = find<QComboBox>(*view, "soundPicker");
    ASSERT_EQ(picker->count(), 3);
    using Kind = SoundPlayer::Source::Kind;
    const QList<SoundPlayer::Source> expected {
        { Kind::ownFile, ":/sounds/glass-tap.wav" },
        { Kind::themeEvent, "message-new-instant" },
        { Kind::ownFile, ":/sounds/wing-flap.wav" },
    };
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // emitted by hand. Entries 1, 2 and 0 should preview glass-tap, the theme event and wing-flap
    // in that order, and entry 0 coming last leaves wing-flap stored.
    for (const int index : { 1, 2, 0 })
        emit picker->activated(index);
    EXPECT_EQ(sounds_.previews, expected);
    EXPECT_EQ(defaults().stringValue("notificationSoundName"), "wing-flap");

    // A name written elsewhere shows at once and plays nothing; one the list lacks shows no entry.
    defaults().setValue("notificationSoundName", "glass-tap");
    // The store holds the id glass-tap and the list shows its title, Glass Tap. That is why the
    // title-like name Glass on the next line matches no entry.
    EXPECT_EQ(picker->currentText(), "Glass Tap");
    defaults().setValue("notificationSoundName", "Glass");
    EXPECT_EQ(picker->currentIndex(), -1);
    // Still the three previews from the choices above: the two outside writes added none.
    EXPECT_EQ(sounds_.previews.size(), 3);
}

// The stepper holds a real size but shows it as an offset from the standard one, 12 for chat and
// 14 for mail. Opening the window clamps what is shown and leaves the stored value alone until the
// user steps.
TEST_F(SettingsWindow, AStoredSizeOutsideItsRangeShowsHeldAndIsWrittenOnlyWhenStepped)
{
    defaults().setValue("chatFontSize", 40);
    defaults().setValue("mailFontSize", std::numeric_limits<double>::quiet_NaN());
    const auto view = open();
    auto* chat = find<TextSizeStepper>(*view, "chatTextSize");
    auto* mail = find<TextSizeStepper>(*view, "mailTextSize");
    // The stored 40 is held at the chat maximum of 24, and 24 - 12 gives +12. The mail size is not
    // a number, so it falls back to the standard 14 and shows +0.
    EXPECT_EQ(chat->valueText(), "+12");
    EXPECT_EQ(mail->valueText(), "+0");
    EXPECT_EQ(defaults().value("chatFontSize").toDouble(), 40);

    // The step starts from the held 24 and not from the stored 40, so 23 is written and shown as
    // +11.
    chat->spinBox()->stepBy(-1);
    EXPECT_EQ(defaults().value("chatFontSize").toDouble(), 23);
    EXPECT_EQ(chat->valueText(), "+11");
    // Thirty steps down from 14 would go below zero; the spin box stops at its minimum of 10,
    // which is 4 under the standard size.
    mail->spinBox()->stepBy(-30);
    EXPECT_EQ(defaults().value("mailFontSize").toDouble(), 10);
    EXPECT_EQ(mail->valueText(), "-4");
    // A typed offset counts from the standard size.
    QSpinBox* typed = chat->spinBox();
    // Setting the text of the inner line edit stands for typing. The offset stays pending until
    // interpretText commits it: +2 on the standard 12 stores 14.
    typed->findChild<QLineEdit*>()->setText("+2");
    EXPECT_EQ(defaults().value("chatFontSize").toDouble(), 23) << "written once the entry is done";
    typed->interpretText();
    EXPECT_EQ(defaults().value("chatFontSize").toDouble(), 14);
    // The View menu moves the sizes elsewhere: the steppers follow.
    defaults().setValue("chatFontSize", 9.0);
    // 9 - 12 gives -3. The spin box's own limits, checked next, are sizes and not offsets: 9 to 24
    // for chat and 10 to 28 for mail.
    EXPECT_EQ(chat->valueText(), "-3");
    EXPECT_EQ(chat->spinBox()->minimum(), 9);
    EXPECT_EQ(chat->spinBox()->maximum(), 24);
    EXPECT_EQ(mail->spinBox()->minimum(), 10);
    EXPECT_EQ(mail->spinBox()->maximum(), 28);
}

TEST_F(SettingsWindow, ThePictureRowFollowsTheStoredChoiceAndOpensThePickerWithoutAName)
{
    const PixelSprite& sprite = PixelSprite::all().at(3);
    const auto view = open();
    // Opening the window draws the picture exactly once, with no avatar set because no choice is
    // stored yet.
    ASSERT_EQ(pictures_.size(), 1);
    EXPECT_EQ(pictures_.back().avatar, std::nullopt);

    find<QPushButton>(*view, "pictureRow")->click();
    auto* picker = qobject_cast<AvatarPickerView*>(view->picker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(pickerDefaults_, &defaults());
    EXPECT_TRUE(picker->isVisible());
    // The picker stores the choice itself; the row shows it at once.
    picker->pick(QString::fromStdString(sprite.id));
    EXPECT_EQ(labelText(*view, "pictureDetail"), QString::fromStdString(sprite.name));
    EXPECT_EQ(pictures_.back().avatar, QString::fromStdString(sprite.id));
    picker->pick("");
    EXPECT_EQ(labelText(*view, "pictureDetail"), "Initials");
    EXPECT_EQ(pictures_.back().avatar, QString(""));

    // A board's picture adopted elsewhere shows too; an unknown id reads as the initials.
    MyAvatar::setMyAvatar(defaults(), "no-such-sprite");
    EXPECT_EQ(labelText(*view, "pictureDetail"), "Initials");
    // The replaced drawings leave the row at once.
    EXPECT_EQ(find<QPushButton>(*view, "pictureRow")->findChildren<UserAvatar*>().size(), 1);
}

// The settings scene's content, as "Settings…" opens it: the window over the process's settings, with the
// chat's drawing of the user and its picker.
TEST_F(SettingsWindow, TheSettingsSceneShowsTheWindowWithTheChatsPictureAndPicker)
{
    // makeSettings builds the view itself, without this fixture's defaults, so the test picks
    // nothing and expects no stored value. The caller owns the returned widget.
    const std::unique_ptr<QWidget> content(UtilityWindows::makeSettings());
    auto* view = qobject_cast<AppSettingsView*>(content.get());
    ASSERT_NE(view, nullptr);
    content->show();
    EXPECT_EQ(find<QPushButton>(*view, "pictureRow")->findChildren<UserAvatar*>().size(), 1);
    EXPECT_EQ(view->findChild<QPushButton*>("done"), nullptr);
    find<QPushButton>(*view, "pictureRow")->click();
    EXPECT_NE(qobject_cast<AvatarPickerView*>(view->picker()), nullptr);
    view->picker()->close();
}

TEST_F(SettingsWindow, EveryFocusableControlHasAName)
{
    // Both modes are walked because the Done button exists only outside the settings window.
    for (const bool inSettingsWindow : { true, false }) {
        const auto view = open(inSettingsWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The report is compared as text, so a failure prints what it found instead of a bare
        // false.
        EXPECT_EQ(test::unnamedFocusableReport(view.get()), "") << inSettingsWindow;
    }
}

// Done has two effects that are checked separately: the signal for whoever opened the view, and
// the view hiding itself.
TEST_F(SettingsWindow, OutsideTheSettingsSceneDoneClosesTheWindow)
{
    const auto view = open(false);
    bool done = false;
    QObject::connect(view.get(), &AppSettingsView::done, [&] { done = true; });
    QPushButton* button = find<QPushButton>(*view, "done");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Done");
    button->click();
    EXPECT_TRUE(done);
    EXPECT_FALSE(view->isVisible());
}

// Escape closes the settings window, as it does every sheet, in the settings scene and outside it.
TEST_F(SettingsWindow, EscapeClosesTheWindow)
{
    for (const bool inSettingsWindow : { true, false }) {
        SCOPED_TRACE(inSettingsWindow ? "settings window" : "elsewhere");
        const auto view = open(inSettingsWindow);
        bool done = false;
        QObject::connect(view.get(), &AppSettingsView::done, [&] { done = true; });
        view->show();
        view->activateWindow();
        // The window is made active and focused before the key is sent, so that Escape takes the
        // same path as a key pressed by a user.
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible());
        // Both modes close on Escape, but done is emitted only outside the settings window, where
        // the Done button exists.
        EXPECT_EQ(done, !inSettingsWindow);
    }
}

// The certificate section over a store of its own, its pins written into the shared suite as the share
// program's store would; the openssl peer tests pin through a real handshake.
class SettingsCertificates : public SettingsWindow {
protected:
    static QStringList hostsShown(const BoardCertificatesSection& section)
    {
        QStringList hosts;
        for (const QLabel* host : section.findChildren<QLabel*>("certificateHost"))
            hosts << host->text();
        return hosts;
    }
    // Adds one pin beside those already stored. It writes to the suite and not through the trust
    // object, so an open section learns of it from the change notice and a test has to wait for
    // the row. The fingerprint is the text host:port, which lets a test read which pin a line
    // shows.
    void pin(const QString& host, int port)
    {
        // The boards are stored as one value, so the present map is decoded and written back
        // whole; starting from an empty map each time would drop earlier pins. Nothing stored, or
        // a value that does not decode, counts as no boards.
        CertificateTrust::BoardMap boards
            = CertificateTrust::decodeBoards(fixture_.suite().dataValue("boardCertificates"))
                  .value_or(CertificateTrust::BoardMap {});
        boards[host].pins.insert(
            CertificateTrust::pinKey(host, port), QStringLiteral("%1:%2").arg(host).arg(port));
        fixture_.suite().setValue("boardCertificates", CertificateTrust::encodeBoards(boards));
    }
};

TEST_F(SettingsCertificates, NoPinsShowTheEmptyLineAndAForgottenBoardGoesAtOnce)
{
    const auto view = open();
    BoardCertificatesSection* section = view->certificates();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(hostsShown(*section).isEmpty());
    const QLabel* empty = section->findChild<QLabel*>("noCertificates");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), BoardCertificateRow::emptyText);
    EXPECT_EQ(section->findChild<QLabel*>("sectionFooter")->text(), BoardCertificatesSection::footerText);

    // Pinned out of order, and with two ports on one board, to show that rows are sorted by host
    // and that a board's pins share one row.
    pin("zeta.example", 992);
    pin("alpha.example", 992);
    pin("alpha.example", 8443);
    fixture_.trust().setRequireTrusted(true, "alpha.example");
    ASSERT_TRUE(settingsWaitFor([&] { return hostsShown(*section).size() == 2; }));
    EXPECT_EQ(hostsShown(*section), (QStringList { "alpha.example", "zeta.example" }));
    QStringList fingerprints;
    for (const QPlainTextEdit* line : section->findChildren<QPlainTextEdit*>("certificateFingerprint"))
        fingerprints << line->toPlainText();
    // 8443 comes before 992 because the ports sort as text, where 8 is less than 9; it was also
    // pinned last, so this is not the order of insertion.
    EXPECT_EQ(fingerprints, (QStringList { "alpha.example:8443", "alpha.example:992", "zeta.example:992" }));
    QStringList states;
    for (const QLabel* state : section->findChildren<QLabel*>("certificateState"))
        states << state->text();
    // One state for each board, in row order. Demanding a trusted certificate turns alpha's
    // self-signed one into a refused one and leaves zeta's as it was.
    EXPECT_EQ(states, (QStringList { "Self-signed, refused", "Self-signed certificate" }));

    const QList<QPushButton*> forget = section->findChildren<QPushButton*>("forgetCertificate");
    ASSERT_EQ(forget.size(), 2);
    // The rows are sorted, so the front button belongs to alpha.example. Its row must go within
    // the click itself, before any change notice is waited for.
    forget.front()->click();
    EXPECT_EQ(hostsShown(*section), (QStringList { "zeta.example" }));
    EXPECT_EQ(fixture_.trust().board("alpha.example"), std::nullopt);
    // The save's own change notice reloads once more, to the same list.
    settingsWaitFor([&] { return section->findChildren<QPushButton*>("forgetCertificate").size() == 1; });
    EXPECT_EQ(hostsShown(*section), (QStringList { "zeta.example" }));
}

// The contrast of two colours as the web's accessibility guidelines reckon it (3:1 for the parts of a
// control).
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is made linear, then weighted by how bright the eye finds
    // it. The weights add up to 1, so white gives 1 and black 0.
    const auto luminance = [](const QColor& c) {
        const auto channel
            = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // Dividing the lighter by the darker makes the order of the arguments irrelevant and the
    // result at least 1. The 0.05 added to both keeps the divisor above zero: white on black gives
    // 1.05 / 0.05 = 21.
    return std::max(la, lb) / std::min(la, lb);
}

QPalette darkSettingsPalette()
{
    // setColor without a group sets the active, inactive and disabled colours alike. Roles not
    // named here, Highlight among them, are left as Qt supplies them.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, QColor(22, 22, 24));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(45, 45, 48));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    return palette;
}

// The style draws an unchecked box in the base colour under an outline darker than the window: on a dark
// window "Classic Layout" had no visible box.  The switches' box edge stands out in light and dark alike.
TEST_F(SettingsWindow, AnUncheckedSwitchShowsItsBoxInLightAndDarkPalettes)
{
    const std::pair<const char*, QPalette> palettes[]
        = { { "light", QApplication::style()->standardPalette() }, { "dark", darkSettingsPalette() } };
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        const QColor outline = OutlinedCheckBox::outlineColour(palette);
        // The outline has the window on one side and the box's fill on the other, so it must stand
        // out from both. On the dark window even black reaches only about 0.063 / 0.05 = 1.26, so
        // there the outline has to be lighter than the window.
        EXPECT_GE(contrast(outline, palette.color(QPalette::Window)), 3.0);
        EXPECT_GE(contrast(outline, palette.color(QPalette::Base)), 3.0);

        auto view = open();
        view->setPalette(palette);
        auto* classic = find<QCheckBox>(*view, "classicLayout");
        ASSERT_FALSE(classic->isChecked());
        QStyleOptionButton option;
        option.initFrom(classic);
        // Asks the style where it puts the indicator inside the widget, since that differs between
        // styles. The option carries the widget's own size and state.
        const QRect box = classic->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, classic);
        const QImage picture = classic->grab().toImage();
        const QPoint leftEdge(box.left(), box.center().y());
        // The rectangle is in logical units and the grabbed picture in device pixels, hence the
        // scaling. The leftmost column at half height is a point on the straight edge, away from
        // the corners.
        EXPECT_GE(contrast(picture.pixelColor(leftEdge * picture.devicePixelRatio()),
                      palette.color(QPalette::Window)),
            3.0);
    }
}

// The lightest pixel of a label as it is drawn: on a dark window, the colour of its glyphs' stems.
int lightestDrawnPixel(QWidget& label)
{
    const QImage picture = label.grab().toImage();
    int lightest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            lightest = std::max(lightest, picture.pixelColor(x, y).lightness());
    // Smoothed glyph edges are blends of text and background, so on a dark window the maximum
    // comes closest to the true text colour. On a light window it would find the background
    // instead.
    return lightest;
}

// The footers (and the SSH section's error lines) were tinted once, when the window was made: switched to
// a dark palette while open, they kept the light palette's grey, dim on the dark window.  Each takes its
// colour again, and draws with it.
TEST_F(SettingsWindow, FootersFollowAPaletteChangeWhileTheWindowIsOpen)
{
    const QPalette before = QApplication::palette();
    const QPalette dark = darkSettingsPalette();
    auto view = open();
    const QList<QLabel*> footers = view->findChildren<QLabel*>("sectionFooter");
    ASSERT_EQ(footers.size(), 3);
    // Every label drawn in a named colour: the footers, the SSH section's notes and its error line.
    const QList<NamedColorLabel*> tinted = view->findChildren<NamedColorLabel*>();
    // There must be more tinted labels than footers, or the second loop below would cover nothing
    // new.
    ASSERT_GT(tinted.size(), footers.size());
    // Compares with the colour worked out afresh from the palette in force, so a label that kept
    // its old tint fails. Footers are checked through their palette, tinted labels through the
    // colour they report.
    const auto expectColours = [&](const QPalette& palette, const char* when) {
        SCOPED_TRACE(when);
        for (const QLabel* footer : footers)
            EXPECT_EQ(
                footer->palette().color(QPalette::WindowText), namedColor(NamedColor::secondary, palette))
                << footer->text().toStdString();
        for (const NamedColorLabel* label : tinted)
            EXPECT_EQ(label->textColor(), namedColor(label->colour(), palette))
                << label->text().toStdString();
    };
    expectColours(before, "as opened");

    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    expectColours(dark, "the application turned dark");
    // The palette may be right while the drawing is stale, so a footer is also grabbed. The
    // tolerance of 16 on a scale of 0 to 255 leaves room for thin strokes that never reach the
    // full colour.
    EXPECT_NEAR(
        lightestDrawnPixel(*footers.first()), namedColor(NamedColor::secondary, dark).lightness(), 16);

    // The application goes back to light first, so the last step shows the window's own palette at
    // work while the application's stays light.
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    expectColours(before, "back to light");
    view->setPalette(dark);
    expectColours(dark, "the window alone turned dark");
}

// The colour of the most opaque pixel of a label's picture: what its symbol is drawn in.
QColor settingsSymbolInk(const QWidget& widget)
{
    // Takes a QWidget so that it fits the table of checks below, but the widget must be a QLabel
    // showing a pixmap; the cast does not test this.
    const QImage picture = static_cast<const QLabel&>(widget).pixmap().toImage();
    // Starts at alpha 0 and is replaced only by a strictly more opaque pixel, so the first of the
    // most opaque wins, blended edges lose, and a picture with nothing drawn gives transparent.
    QColor ink(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QColor pixel = picture.pixelColor(x, y); pixel.alpha() > ink.alpha())
                ink = pixel;
    return ink;
}

// The symbols of the About rows and of the certificate states, and the fingerprints' text, took their
// colours once, when the window was made: switched to dark while open, they kept the light palette's.
TEST_F(SettingsCertificates, SymbolsAndFingerprintsFollowAPaletteChangeWhileTheWindowIsOpen)
{
    // One row for each kind of widget: its object name, how to read the colour it shows, and which
    // named colour that should be. Both functions take the widget, as the answer may depend on its
    // neighbours.
    struct Case {
        const char* name;
        QColor (*drawn)(const QWidget&);
        // The named colour it is drawn in; the certificate symbols take their state line's hue.
        NamedColor (*wanted)(const QWidget&);
    };
    const Case cases[] = {
        { "aboutSymbol", settingsSymbolInk, [](const QWidget&) { return NamedColor::accent; } },
        { "certificateStateSymbol", settingsSymbolInk,
            [](const QWidget& icon) {
                // Looks from the symbol's own parent, so that each symbol is compared with the
                // state line beside it and not with another board's.
                return icon.parentWidget()->findChild<NamedColorLabel*>("certificateState")->colour();
            } },
        { "certificateFingerprint", [](const QWidget& view) { return view.palette().color(QPalette::Text); },
            [](const QWidget&) { return NamedColor::secondary; } },
    };
    // Two boards in different states, one refused and one merely self-signed, so the certificate
    // symbols are checked against more than one state line.
    pin("alpha.example", 992);
    fixture_.trust().setRequireTrusted(true, "alpha.example");
    pin("zeta.example", 992);
    const QPalette before = QApplication::palette();
    QPalette dark = darkSettingsPalette();
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    // If both palettes gave the same accent, a symbol that never changed its colour would pass, so
    // the difference is required first.
    ASSERT_NE(namedColor(NamedColor::accent, dark), namedColor(NamedColor::accent, before));
    const auto view = open();
    ASSERT_TRUE(
        settingsWaitFor([&] { return view->findChildren<QWidget*>("certificateStateSymbol").size() == 2; }));
    const auto expectColours = [&](const QPalette& palette, const char* when) {
        SCOPED_TRACE(when);
        for (const Case& each : cases) {
            // Looked up afresh for each palette, because a section may replace its widgets when it
            // redraws. An empty result fails, since the loop would otherwise check nothing.
            const QList<QWidget*> widgets = view->findChildren<QWidget*>(each.name);
            EXPECT_FALSE(widgets.isEmpty()) << each.name;
            // rgb() leaves out the alpha, so a symbol whose strongest pixel is not fully opaque
            // still compares by hue alone.
            for (const QWidget* widget : widgets)
                EXPECT_EQ(each.drawn(*widget).rgb(), namedColor(each.wanted(*widget), palette).rgb())
                    << each.name;
        }
    };
    expectColours(before, "as opened");
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    expectColours(dark, "the application turned dark");
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    expectColours(before, "back to light");
    view->setPalette(dark);
    expectColours(dark, "the window alone turned dark");
}

} // namespace
} // namespace tavren

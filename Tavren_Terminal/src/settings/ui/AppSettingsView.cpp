/*
 * Builds the settings form and keeps it in step with `Defaults`. Data runs in a circle: a click
 * writes a key, `Defaults::changed` comes back through `settingChanged`, and `showSwitches` or
 * `showPicture` redraws from what is stored, so a change made elsewhere shows up the same way. The
 * constructor has to build all sections before the first redraw, because the show methods use the
 * widgets the section makers leave in members. The picture and its picker come from factories in
 * `Parts`, and either may be absent.
 */
#include "settings/ui/AppSettingsView.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "platform/SoundPlayer.h"
#include "platform/ui/PaletteFollower.h"
#include "platform/ui/Symbols.h"
#include "settings/MyAvatar.h"
#include "settings/ui/BoardCertificatesSection.h"
#include "settings/ui/MailTextSizeStepper.h"
#include "settings/ui/OutlinedCheckBox.h"
#include "settings/ui/SSHSettingsSection.h"
#include "settings/ui/SettingsSectionBox.h"
#include "settings/ui/TextSizeStepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The keys whose stored value one of the switches shows.
const QSet<QString>& switchKeys()
{
    // This set must hold each key that `showSwitches` reads; one left out would leave its control
    // stale after a change from elsewhere. The two font sizes are not here, since their steppers
    // are given `Defaults` themselves.
    static const QSet<QString> keys { QLatin1String(AppSettings::chatClassicLayoutKey),
        QLatin1String(AppSettings::notificationsKey), QLatin1String(AppSettings::notificationSoundKey),
        QLatin1String(AppSettings::soundNameKey), QLatin1String(AppSettings::appBadgeKey),
        QLatin1String(AppSettings::chatNotificationsKey), QLatin1String(AppSettings::mailSoundKey),
        QLatin1String(AppSettings::mailBadgeKey), QLatin1String(AppSettings::gameNotificationsKey) };
    return keys;
}

// Shows a stored value without emitting any signal of the box, so that a redraw cannot set off
// another write.
void setShown(QCheckBox& box, bool on)
{
    const QSignalBlocker quiet(box);
    box.setChecked(on);
}

// A row of the About block: a symbol, a title and, on the right, the value.
QWidget* aboutRow(const QString& symbol, const QString& title, const QString& value, const QString& valueName,
    QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setObjectName(u"aboutSymbol"_s);
    // The symbol is as tall as a line of the row's text, so it grows with the font.
    const int side = QFontMetrics(row->font()).height();
    // The drawing is handed over as a function because its colour and pixel ratio are read from
    // the label at the time it runs.
    PaletteFollower::follow(icon, [icon, symbol, side] {
        icon->setPixmap(symbolPixmap(
            symbol, side, namedColor(NamedColor::accent, icon->palette()), icon->devicePixelRatioF()));
    });
    layout->addWidget(icon);
    layout->addWidget(new QLabel(title, row));
    layout->addStretch(1);
    auto* shown = SettingsSectionBox::styledLabel(value, TextStyle::body, NamedColor::secondary, row);
    shown->setObjectName(valueName);
    shown->setWordWrap(false);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown);
    return row;
}

} // namespace

// A null pointer in `parts` selects the shared object for that service, so a caller names only
// what it wants to replace. The referenced objects are not owned here and must outlive the view.
// `parts_` is kept because the factories and `inSettingsWindow` are needed later.
AppSettingsView::AppSettingsView(Parts parts, QWidget* parent)
    : QWidget(parent)
    , defaults_(parts.defaults ? *parts.defaults : Defaults::standard())
    , trust_(parts.trust ? *parts.trust : CertificateTrust::shared())
    , sounds_(parts.sounds ? *parts.sounds : SoundPlayer::standard())
    , scheduler_(parts.scheduler ? *parts.scheduler : Scheduler::system())
    , parts_(std::move(parts))
{
    setObjectName(u"appSettings"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The sections scroll, and so take the focus: a reader names them by the window.
    scroll->setAccessibleName(u"Settings"_s);
    // The form takes the width of the scroll area. With the horizontal bar switched off below,
    // anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(scroll);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(16, 12, 16, 16);
    sections->setSpacing(14);
    sections->addWidget(makeChatSection());
    sections->addWidget(makeMailSection());
    sections->addWidget(makeNotificationsSection());
    sections->addWidget(makeNotifyMeAboutSection());
    auto* ssh = new SSHSettingsSection(scheduler_, form);
    ssh->layout()->setContentsMargins(0, 0, 0, 0);
    sections->addWidget(ssh);
    certificates_ = new BoardCertificatesSection(trust_, form);
    sections->addWidget(certificates_);
    sections->addWidget(makeAboutSection());
    // Takes up the spare height, so that short content stays at the top instead of spreading out.
    sections->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    // Only a view outside the settings window gets a Done button and emits `done`.
    if (!parts_.inSettingsWindow) {
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(16, 8, 16, 12);
        bar->addStretch(1);
        auto* done = new QPushButton(u"Done"_s, this);
        done->setObjectName(u"done"_s);
        done->setDefault(true);
        connect(done, &QPushButton::clicked, this, [this] {
            // `this->` is needed because the local button has the signal's name. The signal goes
            // out before the window closes, so its receivers run while the view is still open.
            emit this->done();
            window()->close();
        });
        bar->addWidget(done);
        outer->addLayout(bar);
    }

    // Escape closes the settings as it closes the sheets; a sheet over them takes its own Escape first.
    auto* close = new QShortcut(QKeySequence::Cancel, this);
    // The shortcut works only while the focus is on this view or on a widget inside it, so it does
    // not take Escape from the rest of the window.
    close->setContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QShortcut::activated, this, [this] {
        if (!parts_.inSettingsWindow)
            emit done();
        window()->close();
    });

    // The first fill comes after all sections exist and before the connection, so from here on
    // only real changes cause a redraw.
    showSwitches();
    showPicture();
    connect(&defaults_, &Defaults::changed, this, &AppSettingsView::settingChanged);
}

// Lays out the picture button, the text size and the layout switch. The button starts without a
// picture or detail text; `showPicture` supplies both.
QWidget* AppSettingsView::makeChatSection()
{
    auto* section = new SettingsSectionBox(u"Chat"_s, QString::fromUtf8(chatFooter), this);
    QGroupBox* group = section->group();

    pictureButton_ = new QPushButton(group);
    pictureButton_->setObjectName(u"pictureRow"_s);
    pictureButton_->setFlat(true);
    // Room for the picture and 6 points above and below it: a 36 point avatar gives 48.
    pictureButton_->setMinimumHeight(int(pictureRow_.avatarSize) + 12);
    // The visible text belongs to child labels, so the button itself would have no name for a
    // screen reader.
    pictureButton_->setAccessibleName(u"Your Picture"_s);
    pictureLayout_ = new QHBoxLayout(pictureButton_);
    pictureLayout_->setContentsMargins(4, 4, 4, 4);
    pictureLayout_->setSpacing(12);
    auto* title = new QLabel(u"Your Picture"_s, pictureButton_);
    title->setObjectName(u"pictureTitle"_s);
    pictureDetail_
        = SettingsSectionBox::styledLabel(QString(), TextStyle::body, NamedColor::secondary, pictureButton_);
    pictureDetail_->setObjectName(u"pictureDetail"_s);
    pictureDetail_->setWordWrap(false);
    // The labels lie on the button and let the mouse through, so a click on the text is a click on
    // the button.
    for (QLabel* label : { title, pictureDetail_ })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    pictureLayout_->addWidget(title, 0, Qt::AlignVCenter);
    pictureLayout_->addStretch(1);
    pictureLayout_->addWidget(pictureDetail_, 0, Qt::AlignVCenter);
    connect(pictureButton_, &QPushButton::clicked, this, &AppSettingsView::presentPicker);
    section->rows()->addWidget(pictureButton_);

    auto* size = new TextSizeStepper(
        u"Text Size"_s, AppSettings::chatFontSizeKey, AppSettings::chatSizeRange, defaults_, group);
    size->setObjectName(u"chatTextSize"_s);
    section->rows()->addWidget(size);
    classicLayout_
        = makeToggle(u"Classic Layout"_s, AppSettings::chatClassicLayoutKey, u"classicLayout"_s, group);
    section->rows()->addWidget(classicLayout_);
    return section;
}

QWidget* AppSettingsView::makeMailSection()
{
    auto* section = new SettingsSectionBox(u"Mail"_s, QString(), this);
    auto* size = new MailTextSizeStepper(u"Message Text"_s, defaults_, section->group());
    size->setObjectName(u"mailTextSize"_s);
    section->rows()->addWidget(size);
    return section;
}

// The master switch, the sound switch and the picker depend on each other, but nothing here links
// them: `showSwitches` sets what is live after each change.
QWidget* AppSettingsView::makeNotificationsSection()
{
    auto* section = new SettingsSectionBox(u"Notifications"_s, QString(), this);
    QGroupBox* group = section->group();
    notifications_
        = makeToggle(u"Allow Notifications"_s, AppSettings::notificationsKey, u"allowNotifications"_s, group);
    playSound_ = makeToggle(u"Play Sound"_s, AppSettings::notificationSoundKey, u"playSound"_s, group);
    soundPicker_ = new QComboBox(group);
    soundPicker_->setObjectName(u"soundPicker"_s);
    // The stored name travels as item data, so the shown title can change without touching what is
    // saved. Items are added in table order, which lets `showSwitches` use the index from
    // `soundChoiceIndex` directly.
    for (const AppSettings::SoundChoice& choice : AppSettings::soundChoices())
        soundPicker_->addItem(choice.title, choice.name);
    // `activated` comes only from the user, so showing a stored sound neither writes it back nor
    // plays it. It also fires when the same entry is picked again, which repeats the preview.
    connect(soundPicker_, &QComboBox::activated, this, &AppSettingsView::pickSound);
    appBadge_ = makeToggle(u"Count on App Icon"_s, AppSettings::appBadgeKey, u"countOnAppIcon"_s, group);
    section->rows()->addWidget(notifications_);
    section->rows()->addWidget(playSound_);
    soundRow_ = SettingsSectionBox::valueRow(u"Sound"_s, soundPicker_, group);
    section->rows()->addWidget(soundRow_);
    section->rows()->addWidget(appBadge_);
    return section;
}

QWidget* AppSettingsView::makeNotifyMeAboutSection()
{
    auto* section = new SettingsSectionBox(u"Notify Me About"_s, QString::fromUtf8(notifyFooter), this);
    section->setObjectName(u"notifyMeAbout"_s);
    // Kept so that the whole section can be switched off at once when notifications are.
    notifyMeAbout_ = section;
    QGroupBox* group = section->group();
    chatNotifications_
        = makeToggle(u"Chat"_s, AppSettings::chatNotificationsKey, u"chatNotifications"_s, group);
    // One switch for two keys: it cannot go through `makeToggle`.
    mailNotifications_ = new OutlinedCheckBox(u"Mail"_s, group);
    mailNotifications_->setObjectName(u"mailNotifications"_s);
    // One click writes both keys. If only one of them was on, the switch shows on, and clicking it
    // turns both off.
    connect(mailNotifications_, &QCheckBox::clicked, this,
        [this](bool on) { AppSettings::setMailNotifications(defaults_, on); });
    gameNotifications_
        = makeToggle(u"Games"_s, AppSettings::gameNotificationsKey, u"gameNotifications"_s, group);
    section->rows()->addWidget(chatNotifications_);
    section->rows()->addWidget(mailNotifications_);
    section->rows()->addWidget(gameNotifications_);
    return section;
}

// These rows are filled once and not redrawn, as nothing in them depends on a setting.
QWidget* AppSettingsView::makeAboutSection()
{
    auto* section = new SettingsSectionBox(u"About"_s, QString(), this);
    QGroupBox* group = section->group();
    QVBoxLayout* rows = section->rows();
    rows->addWidget(
        aboutRow(u"info.circle"_s, u"Version"_s, AppSettings::versionText(), u"versionValue"_s, group));
    rows->addWidget(aboutRow(u"desktopcomputer"_s, u"Platforms"_s, u"Linux"_s, u"platformsValue"_s, group));
    auto* notice = SettingsSectionBox::styledLabel(
        QString::fromUtf8(copyright), TextStyle::subheadline, NamedColor::secondary, group);
    notice->setObjectName(u"copyright"_s);
    notice->setAlignment(Qt::AlignCenter);
    rows->addWidget(notice);

    auto* block = new QWidget(group);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 4, 0, 4);
    blockLayout->setSpacing(6);
    auto* name = SettingsSectionBox::styledLabel(
        QLatin1String(appName), TextStyle::headline, NamedColor::primary, block);
    name->setObjectName(u"appName"_s);
    auto* description = SettingsSectionBox::styledLabel(
        QLatin1String(appDescription), TextStyle::caption, NamedColor::tertiary, block);
    description->setObjectName(u"appDescription"_s);
    for (QLabel* label : { name, description }) {
        label->setAlignment(Qt::AlignCenter);
        blockLayout->addWidget(label);
    }
    rows->addWidget(block);
    return section;
}

// Makes a switch bound to one key but leaves it unchecked and outside any layout: the caller
// places it, and `showSwitches` gives it its value. A new switch therefore needs a line there and
// its key in `switchKeys`.
QCheckBox* AppSettingsView::makeToggle(
    const QString& title, const char* key, const QString& objectName, QWidget* parent)
{
    auto* toggle = new OutlinedCheckBox(title, parent);
    toggle->setObjectName(objectName);
    // The lambda holds its own QString, so it does not depend on how long the caller's `key`
    // lives.
    const QString stored = QLatin1String(key);
    // `clicked` is the user's alone: showing a stored value never writes it back.
    connect(toggle, &QCheckBox::clicked, this, [this, stored](bool on) { defaults_.setValue(stored, on); });
    return toggle;
}

// Sorts a change by its key. Keys that belong to neither group, such as the font sizes, are
// ignored here.
void AppSettingsView::settingChanged(const QString& key)
{
    if (switchKeys().contains(key))
        showSwitches();
    else if (key == QLatin1String(MyAvatar::settingKey))
        showPicture();
}

// Redraws all switches for any one key, because a single value can change which others are live.
// With notifications on and sound off, Play Sound stays live, the Sound row is grey and Notify Me
// About is live; with notifications off, all three are grey. Greyed controls keep their stored
// values and show them again unchanged.
void AppSettingsView::showSwitches()
{
    const auto switches = AppSettings::NotificationSwitches::read(defaults_);
    setShown(*classicLayout_, defaults_.boolValue(QLatin1String(AppSettings::chatClassicLayoutKey)));
    setShown(*notifications_, switches.notifications);
    setShown(*playSound_, switches.sound);
    setShown(*appBadge_, defaults_.boolValue(QLatin1String(AppSettings::appBadgeKey)));
    setShown(*chatNotifications_, defaults_.boolValue(QLatin1String(AppSettings::chatNotificationsKey)));
    setShown(*mailNotifications_, AppSettings::mailNotifications(defaults_));
    setShown(*gameNotifications_, defaults_.boolValue(QLatin1String(AppSettings::gameNotificationsKey)));
    {
        // Quiet for the same reason as in `setShown`: this shows a choice and does not make one.
        const QSignalBlocker quiet(soundPicker_);
        // A name the list lacks shows no entry rather than a wrong one.
        soundPicker_->setCurrentIndex(
            AppSettings::soundChoiceIndex(defaults_.stringValue(QLatin1String(AppSettings::soundNameKey)))
                .value_or(-1));
    }
    playSound_->setEnabled(switches.playSoundEnabled());
    // The row with its title, so that "Sound" greys out with the picker.
    soundRow_->setEnabled(switches.soundPickerEnabled());
    // Live even while notifications are off: this rule is a constant true.
    appBadge_->setEnabled(AppSettings::NotificationSwitches::appBadgeEnabled());
    notifyMeAbout_->setEnabled(switches.notifyMeAboutEnabled());
}

// Brings the picture row up to date and builds a new picture only when the row differs. The first
// call gets past the test because `pictureView_` is still null. Without a picture factory it stays
// null, and just the detail text is renewed.
void AppSettingsView::showPicture()
{
    const AppSettings::PictureRow row = AppSettings::pictureRow(MyAvatar::stored(defaults_));
    if (pictureView_ && row == pictureRow_)
        return;
    pictureRow_ = row;
    pictureDetail_->setText(row.detail);
    if (!parts_.makePicture)
        return;
    if (pictureView_) {
        // Hidden and detached at once, so the old picture leaves the layout before the new one
        // goes in. The deletion waits for the event loop, since this can run inside a signal
        // handler.
        pictureView_->hide();
        pictureView_->setParent(nullptr);
        pictureView_->deleteLater();
    }
    pictureView_ = parts_.makePicture(row, pictureButton_);
    pictureView_->setObjectName(u"pictureAvatar"_s);
    pictureView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Position 0 puts the picture before the title, where the old one stood.
    pictureLayout_->insertWidget(0, pictureView_, 0, Qt::AlignVCenter);
}

// Opens the picker over the view, at most one at a time: without a factory, or while `picker_` is
// set, the click does nothing. The picker works on the same `Defaults`, so a choice stored there
// comes back through `settingChanged`.
void AppSettingsView::presentPicker()
{
    if (!parts_.makePicker || picker_)
        return;
    picker_ = parts_.makePicker(defaults_, this);
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->setWindowModality(Qt::WindowModal);
    // `open` returns at once, so the picker's result cannot be read here.
    picker_->open();
}

// Stores the picked name, then plays it. Picking "Glass Tap", index 1, stores "glass-tap" and
// previews its own file, or the theme's event if `previewSource` finds no file for it.
void AppSettingsView::pickSound(int index)
{
    const QString name = soundPicker_->itemData(index).toString();
    defaults_.setValue(QLatin1String(AppSettings::soundNameKey), name);
    sounds_.preview(AppSettings::previewSource(name));
}

} // namespace tavren

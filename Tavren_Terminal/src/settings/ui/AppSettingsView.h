#pragma once

#include "settings/AppSettings.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tavren {

class BoardCertificatesSection;
class CertificateTrust;
class Defaults;
class MailTextSizeStepper;
class Scheduler;
class SoundPlayer;
class TextSizeStepper;

// The settings window: chat (the user's picture, text size, layout), mail text size, notifications and what
// they are about, the SSH key and trusted hosts, the pinned board certificates and the version.  Every
// control writes its key at once and shows the key's stored value again whenever it changes, whoever wrote
// it.  The reactions to a change (the launcher badge, the push service's sound) belong to the chat notifier,
// which watches the same keys; the window only previews a sound the user picks.
class AppSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int windowWidth = 520;
    static constexpr int windowHeight = 560;
    static constexpr const char* chatFooter
        = "Your picture shows beside your name in chat on every Tavren board you log in to. Classic Layout "
          "shows chat as monospaced lines without pictures, the way it looks in a BBS terminal.";
    static constexpr const char* notifyFooter
        = "Chat: direct messages notify you. Channels don't, unless you turn one on: in chat, right-click a "
          "channel (or touch and hold it), or use the bell above the messages. Your choices are saved on "
          "each "
          "board. Games: moves waiting for you, such as in Kestrune.";
    static constexpr const char* copyright = "Copyright © 2026 the Tavren Terminal developers";
    static constexpr const char* appName = "Tavren Terminal";
    static constexpr const char* appDescription
        = "A modern ANSI terminal client for BBS systems.\nSupports Telnet, TLS, and SSH connections.";

    // What the window stands on; an empty one takes the process's own.
    struct Parts {
        Defaults* defaults = nullptr;
        CertificateTrust* trust = nullptr;
        SoundPlayer* sounds = nullptr;
        Scheduler* scheduler = nullptr;
        // False where the window is shown outside the settings scene: it then offers "Done".
        bool inSettingsWindow = true;
        // The user's picture as the chat draws people, and the sheet that picks it.  Both live with the
        // chat, above the settings, so the composition root hands them in; without them the row shows text
        // only and opens nothing.
        std::function<QWidget*(const AppSettings::PictureRow& row, QWidget* parent)> makePicture;
        std::function<QDialog*(Defaults& defaults, QWidget* parent)> makePicker;
    };

    explicit AppSettingsView(Parts parts, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { windowWidth, windowHeight }; }

    // Opens the picker as a sheet; it closes through its own "Done".
    void presentPicker();
    QDialog* picker() const { return picker_; }
    const AppSettings::PictureRow& pictureRow() const { return pictureRow_; }
    BoardCertificatesSection* certificates() const { return certificates_; }

signals:
    // "Done" outside the settings scene.
    void done();

private:
    QWidget* makeChatSection();
    QWidget* makeMailSection();
    QWidget* makeNotificationsSection();
    QWidget* makeNotifyMeAboutSection();
    QWidget* makeAboutSection();
    QCheckBox* makeToggle(const QString& title, const char* key, const QString& objectName, QWidget* parent);

    void settingChanged(const QString& key);
    void showSwitches();
    void showPicture();
    void pickSound(int index);

    Defaults& defaults_;
    CertificateTrust& trust_;
    SoundPlayer& sounds_;
    Scheduler& scheduler_;
    Parts parts_;

    AppSettings::PictureRow pictureRow_;
    QPushButton* pictureButton_ = nullptr;
    QHBoxLayout* pictureLayout_ = nullptr;
    QWidget* pictureView_ = nullptr;
    QLabel* pictureDetail_ = nullptr;
    QPointer<QDialog> picker_;

    QCheckBox* classicLayout_ = nullptr;
    QCheckBox* notifications_ = nullptr;
    QCheckBox* playSound_ = nullptr;
    QComboBox* soundPicker_ = nullptr;
    QWidget* soundRow_ = nullptr;
    QCheckBox* appBadge_ = nullptr;
    QWidget* notifyMeAbout_ = nullptr;
    QCheckBox* chatNotifications_ = nullptr;
    QCheckBox* mailNotifications_ = nullptr;
    QCheckBox* gameNotifications_ = nullptr;
    BoardCertificatesSection* certificates_ = nullptr;
};

} // namespace tavren

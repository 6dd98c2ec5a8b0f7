#pragma once

#include "platform/Scheduler.h"
#include "register/RegisterBoard.h"
#include "register/RegisterDestination.h"
#include "register/RegisterForm.h"

#include <QDialog>
#include <QLocale>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavren {

class RegisterSession;
class SegmentButton;

// The sign-up sheet for one Tavren board: the community guidelines while not agreed to, then the form (a name
// checked while the user types, an e-mail address, a generated or own password held to the board's rules, an
// optional profile), then, once the board confirms, a welcome that offers the board's windows.  The sheet
// owns its registration session, connects when it appears and ends the session on every way out; only its own
// buttons report a destination.  What it shows is decided by `RegisterForm`.
class RegisterSheet : public QDialog {
    Q_OBJECT

public:
    using Destination = RegisterDestination;
    enum class Field { username, email, password, realName, location };

    // Only a name left alone this long is sent to the board.
    static constexpr std::chrono::milliseconds checkDelay { 450 };
    static constexpr std::chrono::milliseconds copiedDuration { 1500 };
    static constexpr std::chrono::milliseconds focusDelay { 300 };
    // A copied password leaves the clipboard after this, unless something else was copied since.
    static constexpr std::chrono::seconds clipboardLifetime { 60 };
    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";
    static constexpr int sheetMinimumWidth = 460;
    static constexpr int sheetMinimumHeight = 520;

    struct Services {
        Scheduler* scheduler = nullptr; // the system's when null
        std::function<bool()> guidelinesAccepted; // the application's agreement when empty
        std::function<void()> acceptGuidelines;
        QLocale locale;
    };

    // Saves the login the board accepted; true when it was saved, false when it was not (no keyring), in
    // which case the welcome shows the password and the caller hands the login to what opens next.
    using OnRegistered = std::function<bool(const QString& username, const QString& password)>;
    using OnOpen = std::function<void(std::optional<Destination>)>;

    RegisterSheet(RegisterBoard board, OnRegistered onRegistered, OnOpen onOpen, QWidget* parent = nullptr);
    RegisterSheet(
        RegisterBoard board, OnRegistered onRegistered, OnOpen onOpen, QWidget* parent, Services services);
    ~RegisterSheet() override;

    RegisterSession& session() { return *session_; }
    RegisterForm::Mode mode() const;
    const RegisterForm::Fields& fields() const { return fields_; }
    bool isCopied() const { return copied_; }
    bool isPasswordRevealed() const { return revealPassword_; }
    std::optional<Field> requestedFocus() const { return focus_; }
    bool isCheckPending() const { return checkTask_.isActive(); }
    // Whether the accepted login was saved; nothing before the board accepted one.
    std::optional<bool> isLoginSaved() const { return loginSaved_; }

    // The user's actions, as the sheet's buttons take them.
    void agreeToGuidelines();
    void close(std::optional<Destination> destination);
    void submit();
    void copyPassword();
    // The welcome's copy button: the password the board accepted.
    void copyAcceptedPassword();
    void generateAnotherPassword();
    void toggleReveal();
    void setUseOwnPassword(bool own);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeFormView();
    QWidget* makeAccountCard();
    QWidget* makePasswordCard();
    QWidget* makeOptionalProfile();
    QWidget* makeSuccessView();
    QWidget* makeToolbar();

    void start();
    void endSession();
    void sessionChanged();
    void refresh();
    void refreshPassword();
    void refreshLanguages();
    void usernameChanged(const QString& text);
    void scheduleAvailabilityCheck();
    void focusLater(Field field);
    void focus(Field field);
    void copySecret(const QString& secret);

    RegisterBoard board_;
    OnRegistered onRegistered_;
    OnOpen onOpen_;
    Scheduler& scheduler_;
    std::function<void()> acceptGuidelines_;
    QLocale locale_;
    std::unique_ptr<RegisterSession> session_;

    RegisterForm::Fields fields_;
    bool revealPassword_ = false;
    bool showOptional_ = false;
    bool copied_ = false;
    bool showGuidelines_ = false;
    bool sessionEnded_ = true; // until the sheet appears
    std::optional<Field> focus_;
    Scheduler::Task checkTask_;
    std::optional<QString> seenRegisteredUsername_;
    std::optional<QString> sentPassword_; // of the last registration request
    std::optional<bool> loginSaved_;
    std::optional<RegistrationPolicy> seenPolicy_;

    QStackedWidget* stack_ = nullptr;
    QWidget* guidelinesPage_ = nullptr;
    QWidget* formPage_ = nullptr;
    QWidget* welcomePage_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* agreeButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerIcon_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QLabel* accountTitle_ = nullptr;
    QLineEdit* usernameField_ = nullptr;
    QWidget* statusLine_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLineEdit* emailField_ = nullptr;
    SegmentButton* generateChoice_ = nullptr;
    SegmentButton* ownChoice_ = nullptr;
    QWidget* ownPasswordBox_ = nullptr;
    QLineEdit* ownPasswordField_ = nullptr;
    QWidget* generatedRow_ = nullptr;
    QLabel* generatedText_ = nullptr;
    QToolButton* revealButton_ = nullptr;
    QToolButton* copyButton_ = nullptr;
    QToolButton* generateButton_ = nullptr;
    QWidget* problemLine_ = nullptr;
    QLabel* problemIcon_ = nullptr;
    QLabel* problemText_ = nullptr;
    QLabel* passwordHelp_ = nullptr;
    QToolButton* optionalToggle_ = nullptr;
    QWidget* optionalContent_ = nullptr;
    QLineEdit* realNameField_ = nullptr;
    QLineEdit* locationField_ = nullptr;
    QWidget* languageBox_ = nullptr;
    QComboBox* languagePicker_ = nullptr;
    QWidget* errorLine_ = nullptr;
    QLabel* errorIcon_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLabel* welcomeHeadline_ = nullptr;
    QLabel* welcomeSubtitle_ = nullptr;
    QWidget* unsavedPassword_ = nullptr;
    QLabel* unsavedPasswordText_ = nullptr;
};

} // namespace tavren

#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "favorites/LoginForm.h"
#include "favorites/QuickConnectForm.h"
#include "register/RegisterDestination.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

class AppState;

// What the favourites window decides: the board actions it hands to the home view, the sheets they raise
// (one favourite field per sheet, as the window shows them) and the procedures that start terminals and open
// the chat, mail and forums windows with a stored or a typed login.  The window shows the sheets and calls
// back; everything that can be decided without a widget is here.  Main thread only.
class FavoritesWindowModel : public QObject {
    Q_OBJECT

public:
    enum class Sheet { quickConnect, chatLogin, mailLogin, forumsLogin, terminalLogin, registration };

    // What the model asks of the windows around it.
    struct Hooks {
        // Opens the window of a live session.
        std::function<void(const QUuid& sessionID)> openTerminal;
        std::function<void(const QUuid& sessionID)> openChat;
        std::function<void(const QUuid& sessionID)> openMail;
        std::function<void(const QUuid& sessionID)> openForums;
        // Opens the favourite editor for the favourite (or a new one) and calls back with the saved record.
        std::function<void(
            const std::optional<Favorite>& favorite, std::function<void(const Favorite&)> saved)>
            presentEditor;
        std::function<void()> openSettings;
        // Whether an SSH login key is stored; the key store when not given.
        std::function<bool()> hasLoginKey;
    };

    FavoritesWindowModel(AppState& state, Hooks hooks, QObject* parent = nullptr);
    ~FavoritesWindowModel() override;

    AppState& appState() { return state_; }
    BoardActions boardActions();

    // The favourite a sheet is shown for (for the quick-connect sheet, any value while it is shown).
    std::optional<Favorite> sheetFavorite(Sheet sheet) const;
    bool isShowing(Sheet sheet) const;
    // The window has closed the sheet, by whichever way: clears its field and raises a pending registration.
    void sheetDismissed(Sheet sheet);

    // The terminal login sheet: what it offers and the name it starts with.
    bool offersConnectWithoutLogin(const Favorite& favorite) const;
    bool offersCreateAccount(const Favorite& favorite) const;
    QString terminalLoginInitialUsername(const Favorite& favorite) const;

    // Procedures of the actions and the sheets.
    void startTerminal(
        const Favorite& favorite, bool club, const std::optional<QString>& launch, bool autoLogin);
    void openChat(const Favorite& favorite);
    void openMail(const Favorite& favorite);
    void openForums(const Favorite& favorite);
    // The board's forums session for the home window to show inside itself: its id, or none when the login
    // sheet was asked for instead.
    std::optional<QUuid> forumsInHome(const Favorite& favorite);
    void saveLoginThenOpen(
        const QString& username, const QString& password, const Favorite& favorite, FrontEndPurpose next);
    void logInToTerminal(const QString& username, const QString& password, const Favorite& favorite);
    void connectWithoutLogin(const Favorite& favorite);
    // Runs on a later turn of the event loop, never inside the sheet's button.
    void connectTerminal(
        const Favorite& favorite, const std::optional<QuickConnectForm::Credentials>& credentials);
    void requestRegistration(const Favorite& favorite);
    // True when the keyring took the login.  When it did not, the sign-up sheet says so itself, and the
    // login goes, once, to the window opened from its welcome.
    bool saveRegisteredLogin(const QString& username, const QString& password, const Favorite& favorite);
    void openAfterRegistration(
        const std::optional<RegisterDestination>& destination, const Favorite& favorite);

    void refreshStatuses();

signals:
    // A sheet's field was set: the window shows it.
    void sheetRequested(Sheet sheet);
    // A typed login could not go to the keyring; the sentence is for the user.  The session still gets it.
    void loginNotSaved(const QString& message);

private:
    struct Typed {
        QString username;
        QString password;
    };
    // The login of a sign-up that the keyring did not take, for the window its welcome opens.
    struct RegisteredLogin {
        QUuid favorite;
        Typed typed;
    };
    std::optional<RegisteredLogin> registeredLogin_;

    void terminalWithLoginCheck(const Favorite& favorite);
    void sshTerminal(const Favorite& favorite);
    void terminalIfLoginStored(const Favorite& favorite, bool club, const std::optional<QString>& launch);
    void raise(Sheet sheet, const Favorite& favorite);
    // Marks the view, then opens the window with the stored (or the typed) login or raises the login sheet.
    // True when a window opened.
    bool openFrontEnd(
        FrontEndPurpose purpose, const Favorite& favorite, const std::optional<Typed>& typed = {});
    // Saves the typed login and the user name of the stored favourite; the favourite as now stored.  A login
    // the keyring refuses is reported through loginNotSaved when `alert` is set.
    Favorite saveLogin(const QString& username, const QString& password, const Favorite& favorite,
        bool* saved, bool alert = true);
    void startTerminalWith(const Favorite& favorite, bool club, const std::optional<QString>& launch,
        bool autoLogin, const std::optional<Typed>& typed);
    bool hasLiveFrontEnd(FrontEndPurpose purpose, const QUuid& favoriteID) const;
    void forgetViewMark(FrontEndPurpose purpose, const Favorite& favorite);
    std::optional<QUuid> mailSession(
        const Favorite& favorite, const std::optional<BoardActions::MailReference>& open);
    std::optional<QUuid> chatSession(
        const Favorite& favorite, const std::optional<QString>& room, const std::optional<QString>& person);

    AppState& state_;
    Hooks hooks_;

    std::optional<Favorite> chatLoginFavorite_;
    std::optional<Favorite> mailLoginFavorite_;
    std::optional<Favorite> forumsLoginFavorite_;
    std::optional<Favorite> terminalLoginFavorite_;
    std::optional<Favorite> registerFavorite_;
    std::optional<Favorite> pendingRegisterFavorite_;
    bool showingQuickConnect_ = false;

    // Per front-end login sheet: whether raising it marked the board's view as open, and whether its login
    // then opened a window.  A sheet that closes without a window takes its mark back.
    struct LoginSheetOutcome {
        bool viewMarked = false;
        bool windowOpened = false;
    };
    LoginSheetOutcome chatOutcome_;
    LoginSheetOutcome mailOutcome_;
    LoginSheetOutcome forumsOutcome_;
    LoginSheetOutcome& outcome(FrontEndPurpose purpose);
};

} // namespace tavren

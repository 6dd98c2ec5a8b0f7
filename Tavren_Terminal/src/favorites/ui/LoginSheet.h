#pragma once

#include "favorites/Favorite.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace tavren {

class Scheduler;

// The sheet that asks for a terminal login before a connection to a favourite opens.  It only collects what
// is typed and reports the user's choice; the presenter saves and connects.  It closes itself on every path
// out.
class LoginSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 440;
    static constexpr int sheetHeight = 360;

    struct Options {
        // Offered unless the favourite is an SSH board.
        bool offersConnectWithoutLogin = false;
        // Offered only for a Tavren board.
        bool offersCreateAccount = false;
        // The user name of the board's stored login, or empty.
        QString initialUsername;
    };

    // `scheduler` times the focus move after the sheet comes on screen; the standard one when not given.
    LoginSheet(
        const Favorite& favorite, Options options, QWidget* parent = nullptr, Scheduler* scheduler = nullptr);

    bool canLogIn() const;
    void logIn();

signals:
    // The trimmed user name and the password as typed; sent before the sheet closes.
    void loggedIn(const QString& username, const QString& password);
    void connectWithoutLoginChosen();
    // Sent after the sheet has closed.
    void createAccountChosen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateEnabled();

    Options options_;
    Scheduler* scheduler_;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* logInButton_ = nullptr;
};

} // namespace tavren

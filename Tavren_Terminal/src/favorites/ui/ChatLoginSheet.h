#pragma once

#include "favorites/Favorite.h"
#include "favorites/LoginForm.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavren {

// The sheet that asks for a login before a Tavren board's chat, mail or forums window opens when the keyring
// holds none.  It never pre-fills the user name; the presenter saves what is typed and opens the window.
class ChatLoginSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 380;
    static constexpr int sheetHeight = 300;

    ChatLoginSheet(const Favorite& favorite, FrontEndPurpose purpose, bool offersCreateAccount,
        QWidget* parent = nullptr);

    FrontEndPurpose purpose() const { return purpose_; }
    bool canLogin() const;
    void login();

signals:
    // The trimmed user name and the password as typed; sent before the sheet closes.
    void loggedIn(const QString& username, const QString& password);
    // Sent after the sheet has closed.
    void createAccountChosen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    FrontEndPurpose purpose_;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

} // namespace tavren

#pragma once

#include "favorites/FavoriteEditorForm.h"
#include "register/ui/DeleteAccountButton.h"

#include <QWidget>

#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavren {

class OwnerAuthentication;
class RevealablePasswordField;

// The favourite editor's form: a board reached over Telnet, TelnetS or SSH, or a local shell.  It shows its
// `FavoriteEditorForm` and passes every edit to it; 440 wide and exactly as tall as what it shows, so the
// panel around it grows and shrinks as groups come and go.
class FavoriteEditorContent : public QWidget {
    Q_OBJECT

public:
    static constexpr int formWidth = 440;

    struct Services {
        FavoriteEditorForm::Services form;
        OwnerAuthentication* authentication = nullptr;
        // The deletion of the board account; on the form's scheduler unless it names one.
        DeleteAccountButton::Services deletion;
    };

    FavoriteEditorContent(std::optional<Favorite> existing, Services services, QWidget* parent = nullptr);

    FavoriteEditorForm& form() { return *form_; }
    // The "Delete Account…" control; none when a new favourite is added.
    DeleteAccountButton* deleteAccountButton() const { return deleteAccount_; }
    // Return in the form and the panel's Done button: saves when the form can.
    void saveIfValid();

signals:
    void saved(const Favorite& favorite);
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* makeShellGroup();
    QGroupBox* makeConnectionGroup();
    QGroupBox* makeServerTypeGroup();
    QGroupBox* makeLoginGroup();
    QWidget* makeDeleteAccountRow(DeleteAccountButton::Services services);
    QGroupBox* makeCertificateGroup();
    QGroupBox* makeAdvancedGroup();
    void showForm();
    void selectFilledLogin(bool usernameFilled);

    FavoriteEditorForm* form_ = nullptr;
    OwnerAuthentication* authentication_ = nullptr;
    bool appeared_ = false;

    QLineEdit* name_ = nullptr;
    std::map<FavoriteEditorForm::EditorKind, QPushButton*> kinds_;
    QGroupBox* shellGroup_ = nullptr;
    QLineEdit* shellPath_ = nullptr;
    QLineEdit* shellArguments_ = nullptr;
    QLineEdit* workingDirectory_ = nullptr;
    QWidget* bbsSections_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    std::map<ConnectionProtocol, QPushButton*> protocols_;
    QProgressBar* busy_ = nullptr;
    QLabel* serverTypeIcon_ = nullptr;
    QLabel* serverTypeText_ = nullptr;
    QGroupBox* loginGroup_ = nullptr;
    QLineEdit* username_ = nullptr;
    RevealablePasswordField* password_ = nullptr;
    QLabel* loginNote_ = nullptr;
    QWidget* deleteAccountRow_ = nullptr;
    DeleteAccountButton* deleteAccount_ = nullptr;
    QGroupBox* certificateGroup_ = nullptr;
    QCheckBox* requireTrusted_ = nullptr;
    QComboBox* keepAlive_ = nullptr;
    QCheckBox* sendDEL_ = nullptr;
    bool updating_ = false;
};

} // namespace tavren

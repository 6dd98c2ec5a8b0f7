#pragma once

#include "favorites/Favorite.h"
#include "favorites/ServerTypeProbe.h"

#include <QObject>
#include <QString>

#include "platform/Scheduler.h"

#include <functional>
#include <optional>

namespace tavren {

class Scheduler;
class CertificateTrust;

// The state and decisions of the favourite editor: every field of the form, when it may be saved, the record
// it builds, the saved login it fills in and updates, the certificate rule it writes back, and the detection
// of Tavren boards while host, port and protocol are typed.  The panel's widgets show it and call its
// setters; `changed` follows every change of what they show.  Main thread only.
class FavoriteEditorForm : public QObject {
    Q_OBJECT

public:
    enum class EditorKind { bbs, localShell };
    enum class ServerType { checking, tavren, standard, unreachable, needsAddress };

    // How long host, port and protocol stay unchanged before detection starts.  Every probe is a connection
    // the board sees (and may hold a node for), so a port typed digit by digit must not reach it.
    static constexpr std::chrono::milliseconds probeDelay { 1500 };

    // The probe the form runs; `ServerTypeProbe::check` in the application.
    using Probe = std::function<void(
        const QString& host, quint16 port, bool usesTLS, QObject* context, ServerTypeProbe::Done done)>;

    struct Services {
        Scheduler* scheduler = nullptr; // the standard one when not set
        Probe probe; // ServerTypeProbe::check when not set
        CertificateTrust* certificateTrust = nullptr; // the shared pin store when not set
        std::function<bool()> hasLoginKey; // the SSH key store when not set
    };

    // `existing` absent: a new favourite.
    explicit FavoriteEditorForm(std::optional<Favorite> existing, QObject* parent = nullptr);
    FavoriteEditorForm(std::optional<Favorite> existing, Services services, QObject* parent = nullptr);
    ~FavoriteEditorForm() override;

    const std::optional<Favorite>& existingFavorite() const { return existing_; }
    bool isEditing() const { return existing_.has_value(); }

    EditorKind editorKind() const { return editorKind_; }
    const QString& name() const { return name_; }
    const QString& host() const { return host_; }
    const QString& portString() const { return portString_; }
    bool usesTLS() const { return usesTLS_; }
    ConnectionProtocol selectedProtocol() const { return selectedProtocol_; }
    bool isTavren() const { return isTavren_; }
    const QString& username() const { return username_; }
    const QString& password() const { return password_; }
    bool sendDELForBackspace() const { return sendDELForBackspace_; }
    qint64 keepAliveInterval() const { return keepAliveInterval_; }
    bool requireTrustedCertificate() const { return requireTrustedCertificate_; }
    bool isProbing() const { return isProbing_; }
    const QString& shellPath() const { return shellPath_; }
    const QString& shellArgumentsText() const { return shellArgumentsText_; }
    const QString& workingDirectory() const { return workingDirectory_; }

    // Only changes count: each setter reacts as the form does when the user changes that field.
    void setEditorKind(EditorKind kind);
    void setName(const QString& name);
    void setHost(const QString& host);
    void setPortString(const QString& port);
    void setSelectedProtocol(ConnectionProtocol protocol);
    void setUsername(const QString& username);
    void setPassword(const QString& password);
    void setSendDELForBackspace(bool on);
    void setKeepAliveInterval(qint64 seconds);
    void setRequireTrustedCertificate(bool on);
    void setShellPath(const QString& path);
    void setShellArgumentsText(const QString& text);
    void setWorkingDirectory(const QString& path);

    // The form is first on screen: the saved login is filled in and detection starts (BBS kind only).
    void prepareOnAppear();

    bool canSave() const;
    // Builds the record, updates the keyring and the pin store, and returns the record.  Only when `canSave`.
    std::optional<Favorite> save();
    // The board deleted the account of the edited favourite: its stored login goes and the fields empty.
    void forgetDeletedAccount();
    // Empties the login fields only, for a deletion that removed the stored login itself.
    void clearLoginFields();

    // What the form shows.
    ServerType serverType() const;
    static QString serverTypeText(ServerType type);
    bool showsLoginGroup() const;
    // The "Delete Account…" row: an edited Tavren board with a user name, not over SSH.
    bool showsDeleteAccountRow() const;
    QString loginGroupTitle() const;
    QString usernamePlaceholder() const;
    QString passwordPlaceholder() const;
    QString loginNote() const;
    bool showsCertificateNotice() const;
    // The current user's login shell from the user database, or "/bin/sh".
    static QString loginShellPlaceholder();

    // The choices of "Keep Alive:", in menu order.
    struct KeepAliveChoice {
        const char* title;
        qint64 seconds;
    };
    static const std::array<KeepAliveChoice, 4>& keepAliveChoices();

    void scheduleServerProbe();
    // The user left the host or port field (or pressed Return in it): a detection that is waiting starts now.
    void finishAddressEditing();
    void loadStoredCredentials();

signals:
    void changed();
    // A stored login was filled in: the password, and the user name too when `usernameFilled`.  The view
    // selects what was filled, so that typing replaces it.
    void loginFilled(bool usernameFilled);

private:
    // Whether a stored login was filled in.
    bool loadCredentialsOnAppear();
    void applyProtocolChange();
    void saveLogin(const QString& host, int port);
    bool hasUsableAddress() const;
    void startWaitingProbe();
    void withdrawFilledPassword();

    std::optional<Favorite> existing_;
    Scheduler& scheduler_;
    Probe probe_;
    CertificateTrust& certificateTrust_;
    std::function<bool()> hasLoginKey_;

    EditorKind editorKind_ = EditorKind::bbs;
    QString name_;
    QString host_;
    QString portString_ = QStringLiteral("2300");
    bool usesTLS_ = false;
    ConnectionProtocol selectedProtocol_ = ConnectionProtocol::telnet;
    bool isTavren_ = false;
    QString username_;
    QString password_;
    bool sendDELForBackspace_ = false;
    qint64 keepAliveInterval_ = 0;
    bool requireTrustedCertificate_ = false;
    bool isProbing_ = false;
    // The newest detection reached nothing at the address.
    bool unreachable_ = false;
    // The address whose answer `isTavren_` holds; kept with the favourite, so it is not asked again.
    std::optional<QString> checkedFor_;
    // Every scheduling starts a new generation; only the newest one's result is applied.
    quint64 probeGeneration_ = 0;
    // The detection waiting for the fields to be still, and what it will ask.
    Scheduler::Task probeWait_;
    struct WaitingProbe {
        QString host;
        quint16 port = 0;
    };
    std::optional<WaitingProbe> waitingProbe_;
    // What the user typed is theirs: a stored login fills only fields the user has not edited, and a
    // filled password belongs to the account it was filled for.
    bool usernameEdited_ = false;
    bool passwordEdited_ = false;
    std::optional<QString> passwordFilledFor_;
    QString shellPath_;
    QString shellArgumentsText_;
    QString workingDirectory_;
};

} // namespace tavren

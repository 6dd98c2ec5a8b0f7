#pragma once

#include "connections/ssh/SSHKeyStore.h"
#include "platform/Scheduler.h"
#include "settings/ui/ImportSSHKeySheet.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavren {

// The user's SSH identity in the settings: the login key (copy, save, generate, import) and the host keys
// trusted on first connection (forget).  Everything is read from the keyring when the section is made and
// again only after one of its own actions; nothing watches the keyring.
class SSHSettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds copiedDuration { 1500 };
    static constexpr const char* keyFooter
        = "Tavren Terminal logs in to SSH servers with this key before trying a password. Generate a new key "
          "and add its public key to ~/.ssh/authorized_keys on each server, or import a key those servers "
          "already accept. The key stays in your keyring.";
    static constexpr const char* hostsFooter = "If a server's key changes, Tavren Terminal refuses to "
                                               "connect. Forget the old key here only if you "
                                               "know why it changed, such as a reinstalled server.";
    static constexpr const char* noHosts = "None yet. A server's key is trusted the first time you connect.";
    static constexpr const char* saveFailed = "The key couldn't be saved to the keyring.";

    // The copy state is cleared through `scheduler`.
    explicit SSHSettingsSection(Scheduler& scheduler = Scheduler::system(), QWidget* parent = nullptr);

    // The type word, " · " and the fingerprint of a public-key line.
    static QString keyDetailLine(const QString& publicKeyLine);
    // Writes the line and a line feed to `path`, readable by all (0644); the sentence to show on failure.
    static std::optional<QString> writePublicKeyFile(const QString& path, const QString& publicKeyLine);

    const std::optional<QString>& publicKey() const { return publicKey_; }
    const QList<SSHKeyStore::TrustedHost>& hosts() const { return hosts_; }
    bool isCopied() const { return copied_; }
    // What is shown under the key rows: a failed generation or save, or nothing.
    const std::optional<QString>& keyMessage() const { return keyMessage_; }
    QMessageBox* confirmation() const { return confirmation_; }
    ImportSSHKeySheet* importSheet() const { return importSheet_; }

    void generateKey();
    void copyPublicKey(const QString& line);
    void savePublicKey(const QString& path);
    void forget(const QString& hostPort);
    void reloadPublicKey();
    void confirmNewKey();
    void presentImport();
    void chooseSaveFile();

private:
    void showKeyRows();
    void showHostRows();
    void setKeyMessage(std::optional<QString> message);

    Scheduler& scheduler_;
    std::optional<QString> publicKey_;
    QList<SSHKeyStore::TrustedHost> hosts_;
    bool copied_ = false;
    std::optional<QString> keyMessage_;
    QVBoxLayout* keyRows_ = nullptr;
    QVBoxLayout* hostRows_ = nullptr;
    QLabel* keyMessageLabel_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    QPointer<ImportSSHKeySheet> importSheet_;
};

} // namespace tavren

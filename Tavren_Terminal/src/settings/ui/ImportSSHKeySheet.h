#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace tavren {

// The sheet that makes an existing private key the login key: the text pasted or read from a file, a
// passphrase while the text needs one.  The key is read on a pool thread and stored on the main thread;
// "Cancel" abandons a running import, whose result is then dropped.
class ImportSSHKeySheet : public QDialog {
    Q_OBJECT

public:
    static constexpr qint64 fileLimit = 65536;
    static constexpr const char* saveFailed = "The key couldn't be saved to the keyring.";
    static constexpr const char* replacingWarning
        = "This replaces your current key. Servers that only have its public key will stop accepting you.";

    // `onImport` runs after the key is stored, before the sheet closes.
    ImportSSHKeySheet(bool replacing, std::function<void()> onImport, QWidget* parent = nullptr);

    // The text of a key file, or nothing when the file can't be read, has `fileLimit` bytes or more, or is
    // not UTF-8.
    static std::optional<QString> readKeyFile(const QString& path);

    QString text() const;
    void setText(const QString& text);
    void setPassphrase(const QString& passphrase);
    bool isPassphraseShown() const;
    bool isWorking() const { return working_; }
    const std::optional<QString>& error() const { return error_; }
    bool canImport() const;
    bool isReplacingWarningShown() const;

    void loadChosenFile(const QString& path);
    void startImport();
    void chooseFile();

    void done(int result) override;

private:
    void followText();
    void setError(std::optional<QString> error);
    void showWorking();

    std::function<void()> onImport_;
    QPlainTextEdit* text_ = nullptr;
    QWidget* passphraseSection_ = nullptr;
    QLineEdit* passphrase_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* replacing_ = nullptr;
    QPushButton* import_ = nullptr;
    QProgressBar* indicator_ = nullptr;
    std::optional<QString> error_;
    bool working_ = false;
    // Set once the sheet is closed: an import still running then stores nothing.
    bool abandoned_ = false;
};

} // namespace tavren

#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tavren {

class Scheduler;
class OwnerAuthentication;

// The password field of a favourite's saved login: masked, with buttons to show or copy the password once the
// owner has authenticated, once for the life of the field.  A copied password is marked as a secret for
// clipboard managers and taken off the clipboard a minute later if it is still there.
class RevealablePasswordField : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds clipboardLifetime { 60 };
    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";

    RevealablePasswordField(const QString& placeholder, QWidget* parent = nullptr,
        OwnerAuthentication* authentication = nullptr, Scheduler* scheduler = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    bool isRevealed() const { return revealed_; }
    bool isUnlocked() const { return unlocked_; }
    QLineEdit* lineEdit() const { return field_; }

    void toggleReveal();
    void copyPassword();

signals:
    void textEdited(const QString& text);

private:
    // Runs `then` at once when unlocked, else after a successful owner check; nothing otherwise, except
    // a sentence under the field when this system lacks what the check needs.
    void whenAllowed(std::function<void()> then);
    void copyToClipboard();
    void showState();

    OwnerAuthentication& authentication_;
    Scheduler& scheduler_;
    QLineEdit* field_ = nullptr;
    QToolButton* reveal_ = nullptr;
    QToolButton* copy_ = nullptr;
    QLabel* problem_ = nullptr;
    bool revealed_ = false;
    bool unlocked_ = false;
};

} // namespace tavren

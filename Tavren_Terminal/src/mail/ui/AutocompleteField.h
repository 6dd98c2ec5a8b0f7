#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

namespace tavren {

class ContactsHelper;
class MailSession;

// The To line: a label and a growing plain-text field of comma-separated recipients.  While the user types,
// the entry after the last comma is offered completions from the board's users and the address book
// (AddressCompletion) in a frameless list inside the window, directly under the field.  Down, Up, Return,
// Tab and Escape act on the list while it shows; a click anywhere else hides it.
class AutocompleteField final : public QWidget {
    Q_OBJECT

public:
    AutocompleteField(
        const QString& label, MailSession* session, ContactsHelper* contacts, QWidget* parent = nullptr);
    ~AutocompleteField() override;

    QString text() const;
    void setText(const QString& text);
    QPlainTextEdit* editor() const;

    const QStringList& suggestions() const { return suggestions_; }
    int selectedIndex() const { return selectedIndex_; }
    bool isPanelShown() const;
    QListWidget* panel() const { return panel_; }
    int fieldHeight() const { return fieldHeight_; }

    void accept(const QString& suggestion);
    void hidePanel();

signals:
    void textChanged(const QString& text);
    void fieldHeightChanged(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Editor;
    void textEdited();
    void updateHeight();
    void updateSuggestions();
    void showPanel();
    void setSelectedIndex(int index);
    // Keys while the list shows; true when one was taken.
    bool handleKey(int key);
    void focusNext();

    QPointer<MailSession> session_;
    ContactsHelper* contacts_;
    QLabel* label_;
    Editor* editor_;
    QListWidget* panel_ = nullptr;
    QStringList suggestions_;
    int selectedIndex_ = -1;
    int fieldHeight_ = 28;
    bool rewriting_ = false;
};

} // namespace tavren

#pragma once

#include "mail/ComposeEmailState.h"
#include "mail/ComposeSendSequence.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QScrollArea;
class QStackedLayout;
class QToolBar;
class QToolButton;

namespace tavren {

class AutocompleteField;
class ContactsHelper;
class Defaults;
class MailSession;
class RichBodyEditor;

// The form of a compose window: the sender, To with completion, CC and BCC on demand, the subject, a plain
// or rich body, the attached files with their upload state, and an error banner.  The form edits its own
// copy of the draft; Send uploads the files and sends one request (ComposeSendSequence), then closes the
// form's own window.  The editing mode and the text size are the settings "composeRichText" and
// "mailFontSize", shared by every compose window.
class ComposeEmailView final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* richTextKey = "composeRichText";
    static constexpr const char* fontSizeKey = "mailFontSize";
    static constexpr double defaultFontSize = 14;

    ComposeEmailView(MailSession& session, ComposeEmailState state, Defaults& defaults,
        ContactsHelper& contacts, QWidget* parent = nullptr);
    ~ComposeEmailView() override;

    // The window's toolbar: address fields, editing mode, attach, send, and "Sending..." while a send runs.
    void populateToolbar(QToolBar* toolbar);

    const ComposeEmailState& state() const { return state_; }
    const ComposeEditorContent& editorContent() const { return editor_; }
    bool isRichText() const { return editor_.isRichText; }
    bool isSending() const { return isSending_; }
    const std::optional<QString>& sendError() const { return sendError_; }
    bool canSend() const { return !isSending_ && state_.canSend(); }

    // The operations of the toolbar, the file panel, drops and the menu command.
    void send();
    void toggleRichText();
    void handleImportedFiles(const QStringList& paths);
    void addDroppedFile(const QString& path);
    void removeAttachment(const QUuid& id);
    void pasteWithQuoting(const QMimeData* clipboard);
    void pasteWithQuoting();
    void dismissError();
    void setShowCC(bool shown);
    void setShowBCC(bool shown);
    void chooseFiles();

    // The parts tests and the window look at.
    AutocompleteField* toField() const { return toField_; }
    QLineEdit* ccEdit() const { return ccEdit_; }
    QLineEdit* bccEdit() const { return bccEdit_; }
    QLineEdit* subjectEdit() const { return subjectEdit_; }
    QPlainTextEdit* plainEditor() const { return plainEditor_; }
    RichBodyEditor* richEditor() const { return richEditor_; }
    QAction* sendAction() const { return sendAction_; }
    QAction* richTextAction() const { return richAction_; }
    QLabel* bannerText() const { return bannerText_; }
    QWidget* banner() const { return banner_; }
    QWidget* chipStrip() const;
    QString senderText() const;

signals:
    void sendingChanged(bool sending);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* fieldRow(const QString& label, QLineEdit* edit);
    void applyRichText(bool rich);
    void makeRichEditor();
    void setSendError(std::optional<QString> error);
    void setSending(bool sending);
    void updateActions();
    void rebuildChips();
    QWidget* makeChip(const ComposeAttachment& attachment);
    void settingChanged(const QString& key);
    void appendToPlainBody(const QString& text);
    double fontSize() const;

    QPointer<MailSession> session_;
    Defaults& defaults_;
    ContactsHelper& contacts_;
    ComposeEmailState state_;
    ComposeEditorContent editor_;
    ComposeSendSequence sequence_;
    std::optional<QString> sendError_;
    bool isSending_ = false;
    bool shownOnce_ = false;

    QWidget* banner_;
    QLabel* bannerText_;
    QLabel* fromLabel_;
    AutocompleteField* toField_;
    QWidget* ccRow_;
    QLineEdit* ccEdit_;
    QWidget* bccRow_;
    QLineEdit* bccEdit_;
    QLineEdit* subjectEdit_;
    QStackedLayout* bodyStack_;
    QPlainTextEdit* plainEditor_;
    RichBodyEditor* richEditor_ = nullptr;
    QScrollArea* chipsArea_;
    QWidget* chipsDivider_;
    QHBoxLayout* chipsRow_;

    QToolButton* addressButton_ = nullptr;
    QAction* addressAction_ = nullptr;
    QAction* ccAction_;
    QAction* bccAction_;
    QAction* richAction_;
    QAction* attachAction_;
    QAction* sendAction_;
    QAction* sendingAction_ = nullptr;
};

} // namespace tavren

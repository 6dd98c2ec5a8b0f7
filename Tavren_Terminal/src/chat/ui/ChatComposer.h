#pragma once

#include "chat/ChatModel.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tavren {

class ChatAvatarSource;
class ChatSession;
class ChatTextView;
class FileChooser;

// The input stack at the foot of the chat: the @-mention suggestions, the banner of an edit under way and
// the box with the attach button, the text and the send button.  Sends through the session; files go to
// `uploadFileRequested` (a picked file, to be copied) and `uploadPhotoRequested` (a pasted picture
// already written into the private directory), which the window runs off the main thread, in order.
class ChatComposer : public QWidget {
    Q_OBJECT

public:
    // The avatar a suggestion shows for a name (bubble layout).

    explicit ChatComposer(ChatSession& session, QWidget* parent = nullptr);
    ~ChatComposer() override;

    // Where the suggestions' avatars come from (bubble layout); none: initials.
    void setAvatarSource(const ChatAvatarSource* source) { avatars_ = source; }

    // The chooser the attach button asks; a desktop file dialog when none is set.
    void setFileChooser(FileChooser* chooser) { chooser_ = chooser; }
    void setFontSize(double size);
    void setClassicLayout(bool classic);

    QString input() const;
    void setInput(const QString& text);
    ChatTextView* textView() const { return text_; }
    QAbstractButton* sendButton() const;
    QAbstractButton* attachButton() const;
    QWidget* suggestionsPanel() const { return suggestions_; }
    QWidget* editingBanner() const { return banner_; }
    int focusRequest() const { return focusRequest_; }
    const QStringList& mentionSuggestions() const { return mentionSuggestions_; }
    const std::optional<ClientChatMessage>& editingMessage() const { return editing_; }

    void submitInput();
    void reply(const QString& author);
    void startEditing(const ClientChatMessage& message);
    void cancelEditing();
    bool cancelEditingOnEscape();
    bool completeMentionOnTab();
    void insertMention(const QString& name);
    void requestFocus();

    void attach();
    void filePicked(const std::optional<QString>& path);
    void uploadPastedImage(const QByteArray& data, const QString& fileExtension);

signals:
    void uploadFileRequested(const QString& path);
    void uploadPhotoRequested(const QString& path);
    // Files dropped on the text box, to be shared as a drop on the window is.
    void filesDropped(const QList<QUrl>& urls);

private:
    void inputChanged();
    void updateSendButton();
    void updateSuggestions();
    void updateBanner();
    void applySizes();

    QPointer<ChatSession> session_;
    FileChooser* chooser_ = nullptr;
    std::unique_ptr<FileChooser> dialogChooser_;
    double fontSize_ = 12;
    bool classic_ = false;
    int focusRequest_ = 0;
    double wantedHeight_ = 36;
    QStringList mentionSuggestions_;
    std::optional<ClientChatMessage> editing_;

    QWidget* suggestions_;
    QVBoxLayout* suggestionRows_;
    QWidget* banner_;
    QList<QLabel*> bannerTexts_;
    QLabel* bannerPencil_;
    QToolButton* bannerClose_;
    QWidget* box_;
    QToolButton* attach_;
    QToolButton* send_;
    ChatTextView* text_;
    const ChatAvatarSource* avatars_ = nullptr;
};

} // namespace tavren

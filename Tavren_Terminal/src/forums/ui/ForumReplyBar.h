#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace tavren {

class ANSIComposerController;
class ANSIComposerToolbar;
class ComposerTextView;
class ForumsViewModel;

// The foot of an open thread: the replying line while a message is answered, the colour toolbar and the
// reply composer with its send button.  Its text is the view-model's reply text (the thread's draft).
class ForumReplyBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int editorHeight = 110;
    static constexpr const char* sendHint = "Ctrl+Enter to send";

    explicit ForumReplyBar(ForumsViewModel& model, QWidget* parent = nullptr);

    ComposerTextView* editor() const { return editor_; }
    ANSIComposerController& controller() const { return *controller_; }
    QToolButton* sendButton() const { return send_; }
    QWidget* replyingLine() const { return replyingLine_; }
    QLabel* replyingLabel() const { return replyingLabel_; }
    QLabel* replyingQuote() const { return replyingQuote_; }
    ANSIComposerToolbar* toolbar() const { return toolbar_; }

    void refresh();

private:
    ForumsViewModel& model_;
    ANSIComposerController* controller_ = nullptr;
    QWidget* replyingLine_ = nullptr;
    QLabel* replyingLabel_ = nullptr;
    QLabel* replyingQuote_ = nullptr;
    ANSIComposerToolbar* toolbar_ = nullptr;
    ComposerTextView* editor_ = nullptr;
    QToolButton* send_ = nullptr;
};

} // namespace tavren

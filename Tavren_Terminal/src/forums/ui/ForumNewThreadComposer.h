#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavren {

class ANSIComposerController;
class ComposerTextView;
class ForumsViewModel;

// A new thread in the selected forum: its subject, the colour toolbar and the body.  Escape cancels; Return
// in the subject moves to the body; Ctrl+Enter posts.
class ForumNewThreadComposer : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* postHint = "Ctrl+Enter to post";

    explicit ForumNewThreadComposer(ForumsViewModel& model, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLineEdit* subject() const { return subject_; }
    ComposerTextView* body() const { return body_; }
    QPushButton* postButton() const { return post_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Shows the model's subject and body, and puts the focus in the subject.
    void begin();
    void refresh();

private:
    ForumsViewModel& model_;
    ANSIComposerController* controller_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* subject_ = nullptr;
    ComposerTextView* body_ = nullptr;
    QPushButton* post_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tavren

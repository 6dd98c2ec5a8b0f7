#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavren {

class ANSIComposerController;
class ComposerTextView;
class ForumsViewModel;

// "Edit Message": the post's body decoded into colours, saved as it came until the first change.  When the
// body holds codes the composer does not keep, the sheet says so before the user changes anything.
class ForumEditSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int minimumEditorHeight = 160;
    static constexpr const char* saveHint = "Ctrl+Enter to save";

    explicit ForumEditSheet(ForumsViewModel& model, QWidget* parent = nullptr);

    ComposerTextView* editor() const { return editor_; }
    QLabel* lossNote() const { return lossNote_; }
    QPushButton* saveButton() const { return save_; }

private:
    void save();

    ForumsViewModel& model_;
    ANSIComposerController* controller_ = nullptr;
    ComposerTextView* editor_ = nullptr;
    QLabel* lossNote_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace tavren

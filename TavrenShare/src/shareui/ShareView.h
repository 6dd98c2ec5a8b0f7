#pragma once

#include "shareui/SharedItem.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tavren {

class ShareDestinationListModel;
class ShareModel;

// The share sheet: "Share to Chat", then the boards' rooms and people with the search, the message field
// and the strip of files, then "Cancel" and "Post".  It shows the model's state and forwards the user's
// actions; what to show comes from ShareSheetRules.
class ShareView : public QWidget {
    Q_OBJECT

public:
    explicit ShareView(ShareModel& model, QWidget* parent = nullptr);

    // "Cancel": the fetch is dropped, the copies removed, and the request ends.
    void cancel();

    // For tests and the gallery: the parts a user sees.
    QLabel* title() const { return title_; }
    QStackedWidget* mainArea() const { return mainStack_; }
    QStackedWidget* listState() const { return stateStack_; }
    QLineEdit* searchField() const { return search_; }
    QPlainTextEdit* messageField() const { return message_; }
    QComboBox* boardPicker() const { return boardPicker_; }
    QWidget* boardRow() const { return boardRow_; }
    QListView* destinationList() const { return list_; }
    ShareDestinationListModel* destinationModel() const { return listModel_; }
    QLabel* loadErrorLabel() const { return loadError_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* postButton() const { return post_; }
    QProgressBar* postingIndicator() const { return posting_; }
    QScrollArea* strip() const { return strip_; }
    QMessageBox* alert() const { return alert_; }
    // The message field's height in lines (1 to 6) for its text.
    static int messageLines(int textLines);

signals:
    // Something was dropped on the window.
    void dropped(const QList<tavren::SharedItem>& items);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeEmptyState();
    QWidget* makeListArea();
    QWidget* makeButtons();
    void showState();
    void showBoards();
    void showLists();
    void showText();
    void showFiles();
    void showButtons();
    void showAlert();
    void resizeMessageField();
    void choose(const QModelIndex& index);
    void postIfEnabled();

    ShareModel& model_;
    ShareDestinationListModel* listModel_;
    QLabel* title_ = nullptr;
    QStackedWidget* mainStack_ = nullptr;
    QStackedWidget* stateStack_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QHBoxLayout* tiles_ = nullptr;
    QWidget* boardRow_ = nullptr;
    QComboBox* boardPicker_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* loadError_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* post_ = nullptr;
    QProgressBar* posting_ = nullptr;
    QMessageBox* alert_ = nullptr;
};

} // namespace tavren

#pragma once

#include "forums/ForumsViewModel.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;
class QSplitter;
class QStackedWidget;

namespace tavren {

class ForumsConnectionBanner;
class ForumsEmptyState;
class ForumsSession;
class ForumNewThreadComposer;
class ForumThreadPane;
class ForumThreadListPane;
class ForumTreeView;
class ReportSheet;

// The forums front end of one session, laid out by its pane: the forum tree, the thread list and the thread
// side by side (split), or one of them for a level of the home window.  Over it float the connection banner
// and, in the root panes, the "Server Error" alert; it opens the dialogs the view-model asks for.
class ClientForumsView : public QWidget {
    Q_OBJECT

public:
    ClientForumsView(
        ForumsSession& session, ForumsPane pane = ForumsPane::split(), QWidget* parent = nullptr);
    ~ClientForumsView() override;

    ForumsViewModel& model() { return model_; }
    ForumTreeView* tree() const { return tree_; }
    ForumThreadListPane* threadList() const { return threadList_; }
    ForumThreadPane* threadPane() const { return threadPane_; }
    ForumNewThreadComposer* newThreadComposer() const { return composer_; }
    ForumsEmptyState* placeholder() const { return placeholder_; }
    QSplitter* splitter() const { return splitter_; }
    ForumsConnectionBanner* banner() const { return banner_; }
    // The dialog now open, if any.
    QWidget* openDialog() const { return dialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void updateDetail();
    void updateBanner();
    void updateDialogs();
    void openErrorAlert();
    void openDeleteConfirmation();
    void openReportSheet();
    void openBlockConfirmation();
    void openReportAlert();
    void openEditSheet();
    void openNewThreadSheet();
    void present(QWidget* dialog);

    ForumsViewModel model_;
    ForumTreeView* tree_ = nullptr;
    ForumThreadListPane* threadList_ = nullptr;
    ForumThreadPane* threadPane_ = nullptr;
    ForumNewThreadComposer* composer_ = nullptr;
    ForumsEmptyState* placeholder_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QSplitter* splitter_ = nullptr;
    ForumsConnectionBanner* banner_ = nullptr;
    QWidget* bannerRow_ = nullptr;
    QPointer<QWidget> dialog_;
};

} // namespace tavren

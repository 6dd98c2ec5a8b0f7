#pragma once

#include "forums/ForumsViewModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;

namespace tavren {

class ForumThreadListRows;

// The selected forum's threads: its title, the search field, "New Thread" and "Mark All Read", then the
// forum's description, its read-only note, a row per thread, "Load Older Threads" and the empty line; the
// search results in place of the list while a search is shown.  One list view over a model of the rows: only
// "Load Older Threads" is a widget, every other row is painted, so a list of any length costs the rows on
// screen.
class ForumThreadListPane : public QWidget {
    Q_OBJECT

public:
    explicit ForumThreadListPane(ForumsViewModel& model, QWidget* parent = nullptr);

    void refresh();

    QLabel* titleLabel() const { return title_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* newThreadButton() const { return newThread_; }
    QPushButton* markAllReadButton() const { return markAllRead_; }
    QListView* list() const { return list_; }
    ForumThreadListRows& rows() const { return *rows_; }
    // The list's lines as text, in order (rows as their subject), for tests and the screenshot check.
    QStringList lines() const;
    QPushButton* loadOlderButton() const;

private:
    void placeLoadOlder();
    void showOpenThread();
    void selectionChanged();
    void activated(const QModelIndex& index);

    ForumsViewModel& model_;
    QLabel* title_;
    QLineEdit* search_;
    QPushButton* newThread_;
    QPushButton* markAllRead_;
    ForumThreadListRows* rows_;
    QListView* list_;
    QPushButton* loadOlder_ = nullptr;
    bool filling_ = false;
};

} // namespace tavren

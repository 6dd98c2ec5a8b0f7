#pragma once

#include "forums/ForumsViewModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavren {

// The selected forum's threads: its title, the search field, "New Thread" and "Mark All Read", then the
// forum's description, its read-only note, a row per thread, "Load Older Threads" and the empty line; the
// search results in place of the list while a search is shown.
class ForumThreadListPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int threadIdRole = Qt::UserRole + 1;
    static constexpr int resultRole = Qt::UserRole + 2; // index into the search results

    explicit ForumThreadListPane(ForumsViewModel& model, QWidget* parent = nullptr);

    void refresh();

    QLabel* titleLabel() const { return title_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* newThreadButton() const { return newThread_; }
    QPushButton* markAllReadButton() const { return markAllRead_; }
    QListWidget* list() const { return list_; }
    // The list's lines as text, in order (rows as their subject), for tests and the screenshot check.
    QStringList lines() const;
    QPushButton* loadOlderButton() const;

private:
    void refillThreads();
    void refillResults();
    void addNote(const QString& text, const QString& symbol = {});
    void addThread(const ForumMessage& thread, int resultIndex);
    void selectionChanged();
    void activated(QListWidgetItem* item);

    ForumsViewModel& model_;
    QLabel* title_;
    QLineEdit* search_;
    QPushButton* newThread_;
    QPushButton* markAllRead_;
    QListWidget* list_;
    bool filling_ = false;
};

} // namespace tavren

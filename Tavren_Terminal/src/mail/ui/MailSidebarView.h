#pragma once

#include "mail/MailFolder.h"

#include <QListWidget>
#include <QSet>
#include <QStringList>

#include <functional>

namespace tavren {

// What the sidebar shows of the session.
struct MailSidebarState {
    int unreadCount = 0;
    QList<MailFolder> customFolders;
    QSet<QString> deletingFolders;
    bool hasInternetEmail = true;
    bool canRequestAccess = false;
    bool accessRequestPending = false;
    friend bool operator==(const MailSidebarState&, const MailSidebarState&) = default;
};

// The mailbox column of the mail window: "Mailbox" (Inbox with its unread badge, Sent, Trash, Junk),
// "Folders" (the custom folders with their counts, then New Folder), the internet-mail access row and
// Account.
// Rows take messages dropped from this process's list; a folder being deleted is greyed and takes none.
// The window decides what each click, drop and menu does.
class MailSidebarView final : public QListWidget {
    Q_OBJECT

public:
    // symbolRole: the name of the symbol the row shows.
    enum Role { folderRole = Qt::UserRole + 1, badgeRole, actionRole, headerRole, symbolRole };

    explicit MailSidebarView(QWidget* parent = nullptr);

    void setState(const MailSidebarState& state);
    const MailSidebarState& state() const { return state_; }

    // The folder names selected, in the order of the rows.
    QStringList selectedFolders() const;
    void setSelectedFolders(const QStringList& folders);

    QListWidgetItem* itemForFolder(const QString& folder) const;
    QListWidgetItem* itemForAction(const QString& action) const;
    // The folder a drop at `pos` goes to, if that row takes drops.
    std::optional<QString> dropFolderAt(const QPoint& pos) const;
    const std::optional<QString>& dropTargeted() const { return dropTargeted_; }

    // "newFolder", "getVerified" or "account".
    std::function<void(const QString& action)> onAction;
    std::function<void(const QString& folder, const QList<qint64>& ids)> onDrop;
    std::function<void(const QString& folder, const QPoint& globalPos)> onContextMenu;

signals:
    void folderSelectionChanged(const QStringList& folders);
    // A click on a mailbox or folder, also on one already selected (which changes no selection).
    void folderClicked(const QString& folder);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void addHeader(const QString& title);
    QListWidgetItem* addFolder(const QString& name, const QString& icon, const QString& folder,
        std::optional<qint64> badge, bool deleting);
    void addAction(const QString& name, const QString& icon, const QString& action, bool enabled);
    void setDropTargeted(std::optional<QString> folder);
    static void setSymbol(QListWidgetItem& item, const QString& symbol, const QColor& colour);

    MailSidebarState state_;
    bool built_ = false;
    bool restoring_ = false;
    std::optional<QString> dropTargeted_;
};

} // namespace tavren

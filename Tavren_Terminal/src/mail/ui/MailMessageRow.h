#pragma once

#include "mail/MailRowItems.h"
#include "mail/MailTarget.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace tavren {

class MailActions;

// One message of a message list with what the user can do to it directly: its context menu, its hover
// buttons (MailRowControls puts them on the row) and the "Move to" submenu.  A value built for the row
// each time it is needed; every action goes to the list's MailActions.
struct MailMessageRow {
    // The list's multiple selection, read and written where the list keeps it.
    struct Selection {
        std::function<QSet<qint64>()> get;
        std::function<void(const QSet<qint64>&)> set;
    };

    MailTarget target;
    QPointer<MailActions> actions;
    bool isSelected = false;
    std::optional<Selection> selection; // none where the list has no multiple selection
    std::optional<QString> board; // the board's name on a row of several boards' mail
    std::function<void()> onTap; // none where the list selects rows itself

    // The context menu, for the caller to show and delete: the whole selection's delete when two or more
    // selected rows hold this one, else the full menu for this message.
    QMenu* contextMenu(QWidget* parent = nullptr) const;
    QList<MailRowItem> menuItems() const;

    // What choosing `item` (of the menu or a hover button) does.
    void perform(const MailRowItem& item) const;
    // The selection's delete: each selected entry of the live session (never started for it), then the
    // selection empties, also without a session.
    void deleteSelection() const;
};

} // namespace tavren

/*
 * Shows mailboxes, folders and actions as rows of one list, told apart by their data roles. A
 * changed state passed to setState clears and rebuilds the rows, with the selection carried over
 * by folder name. Clicks, selection changes, context menus and drops leave as signals or callbacks
 * that name the folder or action. While the code itself changes the selection, restoring_ holds
 * back the selection signal. The delegate reads the roles and the current drop target each time it
 * paints.
 */
#include "mail/ui/MailSidebarView.h"

#include "mail/MailListSelection.h"
#include "mail/ui/MailDragData.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Message ids are taken only from this process's list: another application's text names no message here.
// A drag of ours carries our own data object (another process's arrives wrapped by the platform), and a
// drag started by one of our widgets has a source.
bool carriesOwnMessages(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    return data && data->hasFormat(QLatin1String(MailDragData::idType))
        && (qobject_cast<const MailDragData*>(data) || event.source());
}

// A header sits on the list's own background (Base), not the window's: the mix is taken from that pair so
// that it stays legible in light and dark palettes alike.
QColor headerColor(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor back = palette.color(QPalette::Active, QPalette::Base);
    // Worked out per channel: black text on white gives 0 * 0.7 + 1 * 0.3 = 0.3, a dark grey, and
    // white on black gives 0.7, a light one.
    constexpr float share = 0.7F;
    return QColor::fromRgbF(text.redF() * share + back.redF() * (1 - share),
        text.greenF() * share + back.greenF() * (1 - share),
        text.blueF() * share + back.blueF() * (1 - share));
}

// The trailing badge (a count, or "Deleting..."), the section headers in small bold, and the drop
// highlight.
class SidebarRowDelegate final : public QStyledItemDelegate {
public:
    explicit SidebarRowDelegate(MailSidebarView* sidebar)
        : QStyledItemDelegate(sidebar)
        , sidebar_(sidebar)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem row = option;
        const bool header = index.data(MailSidebarView::headerRole).toBool();
        if (header) {
            row.font.setBold(true);
            row.font.setPointSizeF(row.font.pointSizeF() * 0.85);
            const QColor shade = headerColor(option.palette);
            // A header is not enabled (it cannot be chosen), so the disabled group is the one drawn.
            for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
                row.palette.setColor(group, QPalette::Text, shade);
        }
        const QString folder = index.data(MailSidebarView::folderRole).toString();
        // Painted before the row, so that icon and text lie on top of the highlight. Headers and
        // actions have no folder and are never highlighted.
        if (!folder.isEmpty() && sidebar_->dropTargeted() == folder)
            painter->fillRect(option.rect, namedColor(NamedColor::accent, option.palette, 0.3));
        const QString badge = index.data(MailSidebarView::badgeRole).toString();
        QStyledItemDelegate::paint(painter, row, index);
        if (badge.isEmpty())
            return;
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        // The painter is shared with the other rows, so its font and pen are put back afterwards.
        painter->save();
        painter->setFont(font);
        painter->setPen(namedColor(NamedColor::secondary, option.palette));
        painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, badge);
        painter->restore();
    }

private:
    MailSidebarView* sidebar_;
};

} // namespace

MailSidebarView::MailSidebarView(QWidget* parent)
    : QListWidget(parent)
{
    setAccessibleName(QStringLiteral("Mailboxes"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    // The delegate tints the whole target row in place of Qt's indicator.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setItemDelegate(new SidebarRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Silent while restoring_ is set: clear() and setSelected() would otherwise report selections
    // that are only half restored.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!restoring_)
            emit folderSelectionChanged(selectedFolders());
    });
    // Clicking a folder that is already the selection changes nothing there, so clicks are
    // reported separately. Action rows are not selectable and are noticed only here.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QString action = item->data(actionRole).toString();
        if (!action.isEmpty() && (item->flags() & Qt::ItemIsEnabled) && onAction)
            onAction(action);
        const QString folder = item->data(folderRole).toString();
        if (!folder.isEmpty())
            emit folderClicked(folder);
    });
    rebuild();
}

void MailSidebarView::setState(const MailSidebarState& state)
{
    // An equal state leaves the rows and the scroll position alone.
    if (built_ && state == state_)
        return;
    state_ = state;
    rebuild();
}

void MailSidebarView::rebuild()
{
    // Read before clear(), which deletes the items that hold the selection; the names outlive
    // them.
    const QStringList selected = selectedFolders();
    restoring_ = true;
    clear();
    addHeader(u"Mailbox"_s);
    // A count below 1 gives no badge: 0 shows nothing, 3 shows "3".
    addFolder(u"Inbox"_s, u"tray"_s, u"inbox"_s,
        state_.unreadCount >= 1 ? std::optional<qint64>(state_.unreadCount) : std::nullopt, false);
    addFolder(u"Sent"_s, u"paperplane"_s, u"sent"_s, std::nullopt, false);
    addFolder(u"Trash"_s, u"trash"_s, u"trash"_s, std::nullopt, false);
    addFolder(u"Junk"_s, u"xmark.bin"_s, u"junk"_s, std::nullopt, false);
    addHeader(u"Folders"_s);
    for (const MailFolder& folder : state_.customFolders) {
        addFolder(folder.name, u"folder"_s, folder.name,
            folder.count >= 1 ? std::optional<qint64>(folder.count) : std::nullopt,
            state_.deletingFolders.contains(folder.name));
    }
    addAction(u"New Folder"_s, u"plus.circle"_s, u"newFolder"_s, true);
    // Get Verified wins when both flags are set, and with neither no row is added. Pending is
    // shown disabled, as information only.
    if (!state_.hasInternetEmail) {
        if (state_.canRequestAccess)
            addAction(u"Get Verified"_s, u"envelope.badge.shield.half.filled"_s, u"getVerified"_s, true);
        else if (state_.accessRequestPending)
            addAction(u"Pending"_s, u"clock.badge.checkmark"_s, u"pending"_s, false);
    }
    addAction(u"Account"_s, u"person.crop.circle"_s, u"account"_s, true);
    built_ = true;
    setSelectedFolders(selected);
    // The comparison below sends at most one signal for the whole rebuild. If Inbox and Work were
    // selected and Work is now being deleted, its row cannot be selected, the list shrinks to
    // Inbox alone, and that is reported. Both lists are in row order, so a changed order of
    // selected folders counts as well.
    restoring_ = false;
    // A folder that went away leaves the selection.
    if (selectedFolders() != selected)
        emit folderSelectionChanged(selectedFolders());
}

void MailSidebarView::addHeader(const QString& title)
{
    auto* item = new QListWidgetItem(title, this);
    // With no flags a header is neither selectable nor a drop target, and it is drawn as disabled.
    item->setFlags(Qt::NoItemFlags);
    item->setData(headerRole, true);
}

QListWidgetItem* MailSidebarView::addFolder(const QString& name, const QString& icon, const QString& folder,
    std::optional<qint64> badge, bool deleting)
{
    auto* item = new QListWidgetItem(name, this);
    item->setData(folderRole, folder);
    if (deleting) {
        item->setFlags(Qt::NoItemFlags); // greyed: no click, no drop
        item->setData(badgeRole, u"Deleting..."_s);
        // A still hourglass where a spinning indicator would stand: nothing draws "progress.indicator".
        setSymbol(*item, u"hourglass"_s, namedColor(NamedColor::secondary, palette()));
    } else {
        // Only folder rows are drop-enabled; dropFolderAt relies on this to tell them from headers
        // and actions.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        setSymbol(*item, icon, namedColor(NamedColor::accent, palette()));
        if (badge)
            item->setData(badgeRole, QString::number(*badge));
    }
    return item;
}

void MailSidebarView::addAction(const QString& name, const QString& icon, const QString& action, bool enabled)
{
    auto* item = new QListWidgetItem(name, this);
    item->setData(actionRole, action);
    item->setFlags(enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    const bool access = action == u"getVerified" || action == u"pending";
    setSymbol(*item, icon, namedColor(access ? NamedColor::orange : NamedColor::accent, palette()));
    if (action == u"newFolder")
        item->setForeground(namedColor(NamedColor::accent, palette()));
}

void MailSidebarView::setSymbol(QListWidgetItem& item, const QString& symbol, const QColor& colour)
{
    item.setData(symbolRole, symbol);
    item.setIcon(symbolIcon(symbol, colour));
}

// The symbols' and the New Folder row's colours come from the palette: a palette change (the desktop
// going dark) draws the rows again in the new one.
void MailSidebarView::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && built_)
        rebuild();
}

QStringList MailSidebarView::selectedFolders() const
{
    // Walking the rows gives the folders in row order, whatever order they were clicked in.
    QStringList folders;
    for (int row = 0; row < count(); ++row) {
        const QListWidgetItem* it = item(row);
        if (it->isSelected() && !it->data(folderRole).toString().isEmpty())
            folders.append(it->data(folderRole).toString());
    }
    return folders;
}

void MailSidebarView::setSelectedFolders(const QStringList& folders)
{
    // Called from rebuild, the flag is already true and has to stay so afterwards, hence the saved
    // value. A selection set from outside is silent too: no folderSelectionChanged follows.
    const bool wasRestoring = std::exchange(restoring_, true);
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* it = item(row);
        const QString folder = it->data(folderRole).toString();
        // Each row is set one way or the other, so folders not named are deselected; names without
        // a row and folders being deleted are passed over.
        it->setSelected(
            !folder.isEmpty() && (it->flags() & Qt::ItemIsSelectable) && folders.contains(folder));
    }
    restoring_ = wasRestoring;
}

QListWidgetItem* MailSidebarView::itemForFolder(const QString& folder) const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(folderRole).toString() == folder)
            return item(row);
    return nullptr;
}

QListWidgetItem* MailSidebarView::itemForAction(const QString& action) const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(actionRole).toString() == action)
            return item(row);
    return nullptr;
}

std::optional<QString> MailSidebarView::dropFolderAt(const QPoint& pos) const
{
    const QListWidgetItem* it = itemAt(pos);
    // Empty space, headers, actions and folders being deleted all end here.
    if (!it || !(it->flags() & Qt::ItemIsDropEnabled))
        return std::nullopt;
    return it->data(folderRole).toString();
}

void MailSidebarView::setDropTargeted(std::optional<QString> folder)
{
    if (dropTargeted_ == folder)
        return;
    // Kept as a name and not as an item, so the highlight survives a rebuild during the drag.
    dropTargeted_ = std::move(folder);
    viewport()->update();
}

void MailSidebarView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted anywhere in the list, since Qt sends no move events to a widget that refused the
    // enter; dragMoveEvent then decides row by row.
    if (carriesOwnMessages(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MailSidebarView::dragMoveEvent(QDragMoveEvent* event)
{
    const std::optional<QString> folder
        = carriesOwnMessages(*event) ? dropFolderAt(event->position().toPoint()) : std::nullopt;
    // Also set when there is no folder, so the highlight goes when the pointer moves on to a
    // header.
    setDropTargeted(folder);
    if (folder)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MailSidebarView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(std::nullopt);
    QListWidget::dragLeaveEvent(event);
}

void MailSidebarView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event for a drag that ends in a drop, so the highlight is cleared here
    // too.
    setDropTargeted(std::nullopt);
    const std::optional<QString> folder
        = carriesOwnMessages(*event) ? dropFolderAt(event->position().toPoint()) : std::nullopt;
    if (!folder) {
        event->ignore();
        return;
    }
    // The data holds one id per line: 12 and 15 on two lines become the texts "12" and "15".
    const QStringList texts
        = QString::fromUtf8(event->mimeData()->data(QLatin1String(MailDragData::idType))).split(u'\n');
    const QList<qint64> ids = MailListSelection::droppedMessageIds(texts);
    if (onDrop && !ids.isEmpty())
        onDrop(*folder, ids);
    // Accepted even when no text was an id: the drop landed on a row that takes messages.
    event->acceptProposedAction();
}

void MailSidebarView::contextMenuEvent(QContextMenuEvent* event)
{
    // Goes by the row under the pointer, selected or not. A folder being deleted is not enabled
    // and gets no menu.
    const QListWidgetItem* it = itemAt(event->pos());
    const QString folder
        = it && (it->flags() & Qt::ItemIsEnabled) ? it->data(folderRole).toString() : QString();
    if (!folder.isEmpty() && onContextMenu)
        onContextMenu(folder, event->globalPos());
}

} // namespace tavren

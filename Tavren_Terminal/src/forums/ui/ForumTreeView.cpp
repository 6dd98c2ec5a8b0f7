/*
 * Builds a two-level tree from the session's conferences and keeps its selection in step with the
 * view-model. Session signals drive one direction: a changed conference list rebuilds the rows,
 * while a changed forum only moves the selection. The user drives the other: a new selection
 * reaches chosen(), which hands the forum id to the view-model. Both directions change the same
 * selection, so filling_ marks the changes made by code and chosen() ignores those.
 */
#include "forums/ui/ForumTreeView.h"

#include "forums/ForumsSession.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>

namespace tavren {

namespace {

// Returned without a parent; setItemWidget() in refill() takes ownership. Palette colours are
// fixed in the pixmap and style sheet here, so a row keeps them until the next refill.
QWidget* forumRow(const ForumNode& forum, const QPalette& palette)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 1, 6, 1);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(
        ForumsViewModel::forumSymbol(forum), 14, palette.color(QPalette::Text), row->devicePixelRatioF()));
    auto* name = new QLabel(forum.name);
    name->setObjectName(QStringLiteral("forumName"));
    layout->addWidget(icon);
    layout->addWidget(name, 1);
    if (std::optional<QString> count = ForumsViewModel::forumBadge(forum)) {
        auto* badge = new QLabel(*count);
        badge->setObjectName(QStringLiteral("forumBadge"));
        QFont bold = badge->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 0.8);
        badge->setFont(bold);
        const QColor accent = palette.color(QPalette::Highlight);
        badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; "
                                            "padding: 2px 6px; }")
                                 .arg(accent.name()));
        layout->addWidget(badge);
    }
    // The tree receives the mouse as if the row were not there, so a click on the name or badge
    // selects the item.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

ForumTreeView::ForumTreeView(ForumsViewModel& model, QWidget* parent)
    : QTreeWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("forumTree"));
    setAccessibleName(QStringLiteral("Forums"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setMinimumWidth(minimumColumnWidth);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { chosen(); });
    ForumsSession& session = model_.session();
    connect(&session, &ForumsSession::conferencesChanged, this, [this] { refill(); });
    connect(&session, &ForumsSession::selectedForumChanged, this, [this] { showSelection(); });
    refill();
}

void ForumTreeView::refill()
{
    // The rollback restores the previous value, not false. When showSelection() ends its own guard
    // below, filling_ is therefore still true until this function returns.
    QScopedValueRollback<bool> quiet(filling_, true);
    // Deletes the items, so a pointer obtained from forumItem() must not be kept across a refill.
    clear();
    for (const ForumConferenceNode& conference : model_.session().conferences()) {
        auto* section = new QTreeWidgetItem(this, { conference.name });
        // Enabled but not selectable, so a heading can't become the chosen row.
        section->setFlags(Qt::ItemIsEnabled);
        QFont heading = section->font(0);
        heading.setBold(true);
        section->setFont(0, heading);
        for (const ForumNode& forum : conference.forums) {
            auto* item = new QTreeWidgetItem(section);
            item->setData(0, forumIdRole, forum.id);
            // The visible name lives in the row widget and the item has no text, so assistive
            // tools get it from here.
            item->setData(0, Qt::AccessibleTextRole, forum.name);
            item->setData(0, Qt::AccessibleDescriptionRole, ForumsViewModel::forumHint(forum));
            item->setSizeHint(0, QSize(0, 24));
            setItemWidget(item, 0, forumRow(forum, palette()));
        }
        section->setExpanded(true);
    }
    showSelection();
}

void ForumTreeView::showSelection()
{
    QScopedValueRollback<bool> quiet(filling_, true);
    const std::optional<QString> selected = model_.treeSelection();
    // A selected forum that is not in the tree is treated like no selection.
    QTreeWidgetItem* item = selected ? forumItem(*selected) : nullptr;
    if (item)
        setCurrentItem(item);
    else
        clearSelection();
}

QTreeWidgetItem* ForumTreeView::forumItem(const QString& forumId) const
{
    for (int s = 0; s < topLevelItemCount(); ++s) {
        QTreeWidgetItem* section = topLevelItem(s);
        for (int f = 0; f < section->childCount(); ++f)
            if (section->child(f)->data(0, forumIdRole).toString() == forumId)
                return section->child(f);
    }
    return nullptr;
}

QWidget* ForumTreeView::badgeOf(const QString& forumId) const
{
    // Null either because the forum is not in the tree or because its row was built without a
    // badge. The lookup depends on the object name set in forumRow().
    QTreeWidgetItem* item = forumItem(forumId);
    QWidget* row = item ? itemWidget(item, 0) : nullptr;
    return row ? row->findChild<QWidget*>(QStringLiteral("forumBadge")) : nullptr;
}

void ForumTreeView::chosen()
{
    if (filling_)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return; // back to none: nothing to do
    const QString forumId = selected.first()->data(0, forumIdRole).toString();
    if (!forumId.isEmpty())
        model_.chooseForum(forumId);
}

} // namespace tavren

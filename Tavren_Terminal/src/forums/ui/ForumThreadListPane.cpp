/*
 * Shows the selected forum's threads, or its search results, and turns clicks and selections into
 * calls to the view-model. refresh() takes the title and button states from the model, reloads the
 * rows, puts the "Load Older Threads" button back on its row and selects the open thread. filling_
 * is set during that work, so selection changes made by the code are not mistaken for the user's.
 * In the split layout the selection opens a thread; in other layouts, and for search results, the
 * click does.
 */
#include "forums/ui/ForumThreadListPane.h"

#include "forums/ForumThreadListRows.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ForumThreadRowDelegate.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Works on its own copy of the font. Bold is set either way, so leaving `bold` out also removes it
// from a bold font; at 1.15 a 10 point font becomes 11.5.
QFont scaled(QFont font, qreal factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace

ForumThreadListPane::ForumThreadListPane(ForumsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , title_(new QLabel)
    , search_(new QLineEdit)
    , newThread_(new QPushButton(symbolIcon(u"square.and.pencil"_s), u"New Thread"_s))
    , markAllRead_(new QPushButton(symbolIcon(u"envelope.open"_s), u"Mark All Read"_s))
    , rows_(new ForumThreadListRows(model, this))
    , list_(new QListView)
{
    setObjectName(u"threadListPane"_s);
    title_->setFont(scaled(title_->font(), 1.15, true));
    search_->setPlaceholderText(u"Search this subforum"_s);
    search_->setAccessibleName(u"Search this subforum"_s);
    search_->setClearButtonEnabled(true);
    newThread_->setToolTip(u"Start a new thread"_s);
    markAllRead_->setToolTip(u"Mark every message in this subforum as read"_s);
    list_->setObjectName(u"threadList"_s);
    list_->setAccessibleName(u"Threads"_s);
    // Only the split layout shows the open thread as the list's selection.
    list_->setSelectionMode(model_.pane().kind == ForumsPane::Kind::Split ? QAbstractItemView::SingleSelection
                                                                          : QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setModel(rows_);
    list_->setItemDelegate(new ForumThreadRowDelegate(*rows_, list_));
    // Rows are measured in batches between paints, so a long list shows its first screen at once.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(2000);

    auto* bar = new QHBoxLayout;
    bar->addWidget(title_, 1);
    bar->addWidget(newThread_);
    bar->addWidget(markAllRead_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(search_);
    layout->addWidget(list_, 1);

    // Each edit goes to the model as it is made, while Return submits the search as a separate
    // step.
    connect(
        search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setSearchText(text); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { model_.submitSearch(); });
    connect(newThread_, &QPushButton::clicked, this, [this] { model_.startNewThread(); });
    connect(markAllRead_, &QPushButton::clicked, this, [this] { model_.markAllRead(); });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { selectionChanged(); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { activated(index); });

    ForumsSession& session = model_.session();
    for (auto signal : { &ForumsSession::selectedForumChanged, &ForumsSession::conferencesChanged,
             &ForumsSession::totalThreadsChanged, &ForumsSession::isLoadingThreadsChanged,
             &ForumsSession::searchChanged, &ForumsSession::openThreadChanged,
             &ForumsSession::connectionStateChanged })
        connect(&session, signal, this, [this] { refresh(); });
    connect(&session.threads(), &ForumThreadList::changed, this, [this] { refresh(); });
    connect(&model_, &ForumsViewModel::changed, this, [this] {
        // The comparison breaks the circle: setText() emits textChanged, which writes to the
        // model, which may report a change again. It also leaves the cursor in place while the
        // user types.
        if (search_->text() != model_.searchText())
            search_->setText(model_.searchText());
    });
    refresh();
}

void ForumThreadListPane::refresh()
{
    title_->setText(model_.threadListTitle());
    newThread_->setEnabled(model_.newThreadEnabled());
    markAllRead_->setEnabled(model_.markAllReadEnabled());
    // The old value comes back when the function is left, so reloading, placing the button and
    // selecting the open thread all run with the flag set.
    QScopedValueRollback<bool> quiet(filling_, true);
    rows_->reload();
    placeLoadOlder();
    showOpenThread();
}

void ForumThreadListPane::placeLoadOlder()
{
    // The row may be new, or its button gone with an earlier row; setIndexWidget deletes the one it replaces.
    loadOlder_ = nullptr;
    // A negative row means the list has no such row at present, and loadOlder_ then stays null for
    // loadOlderButton().
    const int row = rows_->loadOlderRow();
    if (row < 0)
        return;
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, ForumThreadRowDelegate::padding, 0, ForumThreadRowDelegate::padding);
    loadOlder_ = new QPushButton(u"Load Older Threads"_s);
    loadOlder_->setObjectName(u"loadOlder"_s);
    loadOlder_->setFlat(true);
    loadOlder_->setEnabled(model_.loadOlderEnabled());
    connect(loadOlder_, &QPushButton::clicked, this, [this] { model_.loadOlder(); });
    layout->addStretch(1);
    layout->addWidget(loadOlder_);
    layout->addStretch(1);
    // The view takes ownership of the holder, and the button goes with it; loadOlder_ is a plain
    // pointer that must not be deleted here.
    list_->setIndexWidget(rows_->index(row), holder);
}

void ForumThreadListPane::showOpenThread()
{
    // A thread that has no row in the list leaves the current row as it was. In the split layout
    // setting the current index also selects it; without a selection mode it only moves the
    // current row.
    if (std::optional<QString> open = model_.threadSelection())
        if (std::optional<int> row = rows_->rowOf(*open))
            list_->setCurrentIndex(rows_->index(*row));
}

QPushButton* ForumThreadListPane::loadOlderButton() const
{
    return loadOlder_;
}

QStringList ForumThreadListPane::lines() const
{
    QStringList out;
    for (int row = 0; row < rows_->rowCount(); ++row)
        out.append(rows_->data(rows_->index(row)).toString());
    return out;
}

void ForumThreadListPane::selectionChanged()
{
    // Selections caused by a refresh or a change of the rows are not the user's choice, and search
    // results are handled by the click in activated().
    if (filling_ || rows_->isChanging() || model_.showsSearchResults())
        return;
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    const QString id
        = selected.isEmpty() ? QString() : selected.first().data(ForumThreadListRows::IdRole).toString();
    // An empty id has two causes: nothing is selected, which clears the model's selection, or the
    // selected row carries no thread, which changes nothing.
    if (id.isEmpty()) {
        if (selected.isEmpty())
            model_.clearThreadSelection();
        return;
    }
    // The open thread is not chosen a second time when its row becomes selected.
    if (model_.session().openThreadRootId() != id)
        model_.chooseThread(id);
}

void ForumThreadListPane::activated(const QModelIndex& index)
{
    // Rows without a message, such as a note or the button's row, give null and ignore the click.
    const ForumMessage* message = rows_->message(index.row());
    if (!message)
        return;
    if (!model_.showsSearchResults()) {
        // Outside the split layout a row is chosen again each time it is clicked.
        if (model_.pane().kind != ForumsPane::Kind::Split)
            model_.chooseThread(message->id);
        return;
    }
    // Copied first: choosing a result may end the search and with it the list the row points into.
    const ForumMessage result = *message;
    model_.chooseSearchResult(result);
}

} // namespace tavren

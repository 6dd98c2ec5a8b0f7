// The mail window's construction and how it follows the session; its operations are in
// ClientEmailViewActions.cpp.

#include "mail/ui/ClientEmailView.h"

#include "TavrenANSI/Log.h"
#include "mail/MailActions.h"
#include "mail/MailListModel.h"
#include "mail/MailListSelection.h"
#include "mail/MailSession.h"
#include "mail/ui/EmailDetailView.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailDragData.h"
#include "mail/ui/MailListView.h"
#include "mail/ui/MailRowControls.h"
#include "mail/ui/MailSidebarView.h"
#include "mail/ui/MailWindowSheets.h"
#include "mail/ui/ThreadConversationView.h"
#include "platform/Defaults.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/PaletteFollower.h"
#include "platform/ui/Symbols.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A flexible space, the symbol, the sentence, a flexible space.
QWidget* centredPage(QWidget* parent, QLabel*& symbol, QLabel*& text)
{
    // The layout's items are 0 stretch, 1 symbol, 2 text, 3 stretch. buildListColumn inserts
    // further widgets into the failed page by these numbers, so adding or moving an item here
    // shifts them there too.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    symbol = new QLabel(page);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    text = new QLabel(page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // The grey is worked out from the copied palette while its WindowText is still the ordinary
    // text colour, and then replaces that colour in the copy.
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette));
    text->setPalette(palette);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

// The label's text in the secondary grey of the palette around it, taken again as that palette changes.  The
// grey is mixed from the surrounding text and window colours: read from the label itself, whose own text
// colour is already the grey, each change would mix it darker.
void followSecondaryText(QLabel* label, QWidget* around)
{
    // The comparison ends the work once the label has the wanted colour, so a palette change
    // caused by setPalette below does not lead to another one. The lambda holds both pointers
    // bare, so the surrounding widget has to live as long as the label.
    PaletteFollower::follow(label, [label, around] {
        const QColor wanted = namedColor(NamedColor::secondary, around->palette());
        if (label->palette().color(QPalette::WindowText) == wanted)
            return;
        // Only the one role is the label's own; every other keeps following the window.
        QPalette own;
        own.setColor(QPalette::WindowText, wanted);
        label->setPalette(own);
    });
}

QWidget* progressPage(QWidget* parent, const QString& title)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* busy = new QProgressBar(page);
    // With minimum and maximum both 0, QProgressBar shows a moving busy indicator instead of a
    // percentage.
    busy->setRange(0, 0);
    busy->setMaximumWidth(160);
    busy->setTextVisible(false);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    // The message column passes an empty title and gets the bar alone, without a blank label's
    // height below it.
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, page);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

} // namespace

// Builds the widgets, then connects the session, then runs the update functions once by hand,
// because the signals report only later changes. That order matters: connectSession needs model_
// and the updates write into labels and pages that the build functions create. A null scheduler or
// defaults in services falls back on the system one or the standard one.
ClientEmailView::ClientEmailView(MailSession& session, Pane pane, Services services,
    std::function<void(const QUuid&)> homePush, std::function<void()> embeddedClose, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , pane_(pane)
    , scheduler_(services.scheduler ? *services.scheduler : Scheduler::system())
    , defaults_(services.defaults ? *services.defaults : Defaults::standard())
    , chooseSaveFile_(std::move(services.chooseSaveFile))
    , homePush_(std::move(homePush))
    , embeddedClose_(std::move(embeddedClose))
    , actions_(new MailActions(this))
    , host_(new MailActionsHost(*actions_, std::move(services.openCompose), this))
    , sheets_(new MailWindowSheets(*this, session, services.chooseArchive))
{
    // Takes a removed message out of the selection by way of setSelectedIds, so the reader
    // follows: with {4, 7} selected and 7 removed, {4} remains and message 4 is scheduled to open;
    // with {7} alone the reader is cleared. The set is edited as a copy because setSelectedIds
    // returns early when its argument equals selectedIds_.
    actions_->onRemoved = [this](const MailTarget& target) {
        if (selectedIds_.contains(target.email.id)) {
            QSet<qint64> ids = selectedIds_;
            ids.remove(target.email.id);
            setSelectedIds(ids);
        }
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates toolBar_, so it has to run before sheets_ adds its own actions, which land to the
    // right of those made here.
    buildToolBar();
    sheets_->addToolBarActions(toolBar_);
    layout->addWidget(toolBar_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    // Dragging a handle stops at a column's minimum width instead of folding the column away to
    // nothing.
    splitter_->setChildrenCollapsible(false);
    // The sidebar with a running import's progress below it.
    auto* sidebarColumn = new QWidget(splitter_);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    sidebar_ = new MailSidebarView(sidebarColumn);
    sidebarLayout->addWidget(sidebar_, 1);
    sidebarLayout->addWidget(sheets_->importProgress());
    sidebarColumn->setMinimumWidth(sidebarMinimumWidth);
    splitter_->addWidget(sidebarColumn);
    QWidget* listColumn = buildListColumn();
    listColumn->setMinimumWidth(listMinimumWidth);
    splitter_->addWidget(listColumn);
    splitter_->addWidget(buildMessageColumn());
    // Width gained or lost when the window is resized goes to the message column, the one with a
    // stretch factor above 0; the sidebar and the list keep theirs while there is room.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 0);
    splitter_->setStretchFactor(2, 1);
    splitter_->setSizes({ sidebarIdealWidth, listIdealWidth, 600 });
    layout->addWidget(splitter_, 1);

    // Actions arrive as plain strings, and one that matches none of these three is ignored without
    // a message. The strings have to stay the same as those the sidebar sends.
    sidebar_->onAction = [this](const QString& action) {
        if (action == u"newFolder")
            promptNewFolder();
        else if (action == u"getVerified")
            sendWhenConnected([](MailSession& s) { s.requestEmailAccess(); });
        else if (action == u"account")
            sheets_->showAccount();
    };
    sidebar_->onDrop = [this](const QString& folder, const QList<qint64>& ids) {
        for (qint64 id : ids)
            dropMessage(id, folder);
    };
    // The menu from folderMenu belongs to this lambda. Null means there is none for the folder,
    // and one without entries is deleted at once. Otherwise popup returns while the menu is still
    // open, so the menu is left to delete itself on closing.
    sidebar_->onContextMenu = [this](const QString& folder, const QPoint& at) {
        QMenu* menu = folderMenu(folder);
        if (!menu)
            return;
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    };
    connect(
        sidebar_, &MailSidebarView::folderSelectionChanged, this, &ClientEmailView::sidebarSelectionChanged);
    connect(sidebar_, &MailSidebarView::folderClicked, this, &ClientEmailView::sidebarFolderClicked);
    // The menu's Save Message goes to the mail view of the window in front: a mail window's or the home
    // window's inbox.
    connect(&AppEvents::shared(), &AppEvents::posted, this, [this](const QString& name) {
        // The post reaches each mail view that exists, so a view answers just when it is showing
        // and its window is the active one. Visibility is tested as well because a view can be
        // hidden inside the active window.
        if (name == QLatin1String(AppEvents::saveAsEml) && isVisible() && window()->isActiveWindow())
            saveCurrentMessage();
    });

    connectSession();
    updateTitle();
    updateConnection();
    updateSidebar();
    // The session may already hold a list when the view is made, and emailListChanged would not be
    // sent again for it. The signals are connected by now, so a sort that finishes later is still
    // noticed through shownChanged.
    model_->setEmails(session.emailList());
    updateList();
    updateMessage();
    updateSendAlert();
    // Comes last because it may select and open a message, which needs the model filled and the
    // pages in place.
    openOnConnect();
}

ClientEmailView::~ClientEmailView()
{
    // A pending read would call openEmail on this view after it is gone.
    readDebounceTask_.cancel();
    // The window manager ends the session of a mail window of its own; embedded views leave it alone.
    if (pane_ == Pane::split && !embeddedClose_)
        Log::debug([] { return std::string("[MailView] onDisappear fired \u2014 disconnecting"); });
}

void ClientEmailView::buildToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connectionLabel_ = new QLabel(toolBar_);
    connectionLabel_->setContentsMargins(8, 0, 8, 0);
    toolBar_->addWidget(connectionLabel_);
    // The slot's type is left open so that both member functions and lambdas can be passed. The
    // symbol follows the toolbar's palette, and the shortcut works wherever the focus is within
    // the window.
    auto addAction = [&](const QString& text, const QString& symbol, const QString& help,
                         const QKeySequence& shortcut, auto slot) {
        QAction* action = toolBar_->addAction(text);
        setSymbolFollowingPalette(action, symbol, NamedColor::primary, toolBar_);
        action->setToolTip(help);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // In the other panes these four actions are not created, which is why updateActions tests each
    // pointer before using it.
    if (pane_ == Pane::split) {
        reply_ = addAction(u"Reply"_s, u"arrowshape.turn.up.left"_s, u"Reply (Ctrl+R)"_s,
            QKeySequence(Qt::CTRL | Qt::Key_R), &ClientEmailView::replyToCurrent);
        replyAll_ = addAction(u"Reply All"_s, u"arrowshape.turn.up.left.2"_s, u"Reply All (Ctrl+Shift+R)"_s,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &ClientEmailView::replyAllToCurrent);
        forward_ = addAction(u"Forward"_s, u"arrowshape.turn.up.right"_s, u"Forward (Ctrl+Shift+F)"_s,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &ClientEmailView::forwardCurrent);
        delete_ = addAction(u"Delete"_s, u"trash"_s, u"Delete (Del)"_s, QKeySequence(Qt::Key_Delete),
            [this] { deleteSelected(); });
    }
    compose_ = addAction(u"Compose"_s, u"square.and.pencil"_s, u"New message (Ctrl+N)"_s,
        QKeySequence(Qt::CTRL | Qt::Key_N), &ClientEmailView::composeNew);
    // The expanding blank widget takes the spare width and so pushes the search field, and
    // whatever is added after it, to the right end.
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    if (pane_ != Pane::message) {
        searchField_ = new QLineEdit(toolBar_);
        searchField_->setPlaceholderText(u"Search all mail"_s);
        searchField_->setAccessibleName(u"Search all mail"_s);
        searchField_->setClearButtonEnabled(true);
        searchField_->setMaximumWidth(240);
        connect(searchField_, &QLineEdit::textEdited, this, &ClientEmailView::setSearchText);
        // The clear button sets the text without an edit.
        connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
            // Typing sends textEdited first and then textChanged with the same text. Comparing
            // with searchText_ keeps the second signal from starting the same search again, while
            // a clear, which sends textChanged alone, gets through.
            if (text != searchText_)
                setSearchText(text);
        });
        connect(searchField_, &QLineEdit::returnPressed, this, &ClientEmailView::submitSearch);
        toolBar_->addWidget(searchField_);
    }
}

QWidget* ClientEmailView::buildHeader()
{
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(10, 6, 10, 6);
    folderTitle_ = new QLabel(header_);
    QFont titleFont = folderTitle_->font();
    titleFont.setWeight(QFont::Medium);
    folderTitle_->setFont(titleFont);
    row->addWidget(folderTitle_);
    count_ = new QLabel(header_);
    followSecondaryText(count_, header_);
    row->addWidget(count_);
    row->addStretch();
    sortButton_ = new QToolButton(header_);
    sortButton_->setAutoRaise(true);
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    // An icon is a finished picture and does not take on a new palette by itself, so it is drawn
    // again in the new grey on each change.
    PaletteFollower::follow(sortButton_, [button = sortButton_] {
        button->setIcon(
            symbolIcon(u"arrow.up.arrow.down"_s, namedColor(NamedColor::secondary, button->palette())));
    });
    sortButton_->setToolTip(u"Sort"_s);
    sortButton_->setAccessibleName(u"Sort"_s);
    sortMenu_ = new QMenu(sortButton_);
    // An action group is exclusive by default, so checking one order unchecks the one before.
    auto* group = new QActionGroup(sortMenu_);
    for (EmailSort sort : allEmailSorts) {
        QAction* action = sortMenu_->addAction(emailSortTitle(sort));
        action->setCheckable(true);
        // This only marks the entry in the menu; no sort is requested here. The mark therefore has
        // to agree with the order the list starts in.
        action->setChecked(sort == EmailSort::dateDesc);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, sort] { setEmailSort(sort); });
    }
    sortButton_->setMenu(sortMenu_);
    row->addWidget(sortButton_);
    row->addStretch();
    threadedButton_ = new QToolButton(header_);
    threadedButton_->setAutoRaise(true);
    connect(threadedButton_, &QToolButton::clicked, this, &ClientEmailView::toggleThreaded);
    // The same function draws the symbol for palette changes and for updateHeader, so the two
    // cannot disagree on shape or colour. threadedButton_ has to be assigned before this call,
    // since the function draws on it.
    PaletteFollower::follow(threadedButton_, [this] { showThreadedSymbol(); });
    row->addWidget(threadedButton_);
    return header_;
}

// Stacks five pages under the header: the list, empty, failed, connecting and loading. updateList
// shows the one that listState names, so a new state needs a page here and a case there.
QWidget* ClientEmailView::buildListColumn()
{
    auto* column = new QWidget(splitter_);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    listPages_ = new QStackedWidget(column);
    layout->addWidget(listPages_, 1);

    listPage_ = new QWidget(listPages_);
    auto* listLayout = new QVBoxLayout(listPage_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    model_ = new MailListModel(this);
    rows_ = new EmailRowView(this);
    list_ = new MailListView(listPage_);
    list_->setModel(model_);
    list_->setItemDelegate(rows_);
    // Only the split pane uses Qt's selection. In the other panes the list has none, and a click
    // goes through the clicked handler below to selectInEmbeddedList instead.
    list_->setSelectionMode(
        pane_ == Pane::split ? QAbstractItemView::ExtendedSelection : QAbstractItemView::NoSelection);
    list_->onHome = [this] { jumpToEdge(true); };
    list_->onEnd = [this] { jumpToEdge(false); };
    list_->onDelete = [this] { return deleteSelected(); };
    // Rows are turned into messages when the drag starts, so the payload holds the emails
    // themselves and does not depend on row numbers that a later sort would change.
    list_->makeDrag = [this](const QModelIndexList& rows) -> QMimeData* {
        QList<ClientEmail> emails;
        for (const QModelIndex& index : rows)
            emails.append(model_->email(index.row()));
        return new MailDragData(session_.data(), emails);
    };
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ClientEmailView::listSelectionChanged);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (pane_ != Pane::split && index.isValid())
            selectInEmbeddedList({ model_->email(index.row()).id });
    });
    rowControls_
        = new MailRowControls(*list_, [this](const QModelIndex& index) { return messageRow(index); });
    listLayout->addWidget(list_, 1);
    loadMore_ = new QPushButton(listPage_);
    loadMore_->setFlat(true);
    QPalette accent = loadMore_->palette();
    accent.setColor(QPalette::ButtonText, namedColor(NamedColor::accent, accent));
    loadMore_->setPalette(accent);
    connect(loadMore_, &QPushButton::clicked, this, &ClientEmailView::loadMore);
    listLayout->addWidget(loadMore_);
    listPages_->addWidget(listPage_);

    // centredPage hands back its two labels through the reference arguments. They stay blank until
    // updateList fills them, since the sentence depends on the folder and on whether a search is
    // running.
    emptyPage_ = centredPage(listPages_, emptySymbol_, emptyText_);
    listPages_->addWidget(emptyPage_);

    QLabel* failedSymbol = nullptr;
    failedPage_ = centredPage(listPages_, failedSymbol, failureText_);
    failedSymbol->setPixmap(symbolPixmap(
        u"exclamationmark.triangle"_s, 36, namedColor(NamedColor::orange, palette()), devicePixelRatioF()));
    // The cast holds because centredPage gives its page a QVBoxLayout; changing the layout type
    // there would break this line without a compiler error.
    auto* failedLayout = static_cast<QVBoxLayout*>(failedPage_->layout());
    auto* failedTitle = new QLabel(u"Connection Failed"_s, failedPage_);
    failedTitle->setAlignment(Qt::AlignCenter);
    QFont headline = failedTitle->font();
    headline.setBold(true);
    failedTitle->setFont(headline);
    // Index 2 is the text's place, so the title goes between symbol and text. The text moves to 3
    // and the closing stretch to 4.
    failedLayout->insertWidget(2, failedTitle);
    auto* close = new QPushButton(
        symbolIcon(u"xmark"_s, namedColor(NamedColor::primary, palette())), QString(), failedPage_);
    close->setToolTip(u"Close"_s);
    close->setAccessibleName(u"Close"_s);
    // An embedded view asks its host to close it, because closing window() there would take the
    // whole surrounding window down.
    connect(close, &QPushButton::clicked, this, [this] {
        if (embeddedClose_)
            embeddedClose_();
        else if (window())
            window()->close();
    });
    failedLayout->insertWidget(4, close, 0, Qt::AlignHCenter);
    certificateTryAgain_ = new QPushButton(u"Try Again"_s, failedPage_);
    connect(certificateTryAgain_, &QPushButton::clicked, this, [this] {
        if (session_)
            session_->connect();
    });
    // Inserted at 4 like the close button before it, and so pushes that button to 5. From top to
    // bottom the page reads symbol, title, reason, Try Again, Close, with a stretch at either end.
    failedLayout->insertWidget(4, certificateTryAgain_, 0, Qt::AlignHCenter);
    listPages_->addWidget(failedPage_);

    connectingPage_ = progressPage(listPages_, u"Connecting..."_s);
    listPages_->addWidget(connectingPage_);
    loadingPage_ = progressPage(listPages_, u"Loading messages..."_s);
    listPages_->addWidget(loadingPage_);
    return column;
}

// The reader's four pages: placeholder, progress, a single message and a conversation;
// updateMessage switches between them. Both readers take the session by reference, so it has to
// exist when this runs.
QWidget* ClientEmailView::buildMessageColumn()
{
    messagePages_ = new QStackedWidget(splitter_);
    QLabel* symbol = nullptr;
    placeholderPage_ = centredPage(messagePages_, symbol, placeholderText_);
    symbol->setPixmap(symbolPixmap(
        u"envelope.open"_s, 48, namedColor(NamedColor::secondary, palette(), 0.5), devicePixelRatioF()));
    placeholderText_->setText(u"Select an email to read"_s);
    messagePages_->addWidget(placeholderPage_);
    progressPage_ = progressPage(messagePages_, {});
    messagePages_->addWidget(progressPage_);
    detail_ = new EmailDetailView(*session_, defaults_, messagePages_);
    messagePages_->addWidget(detail_);
    thread_ = new ThreadConversationView(
        *session_, defaults_, [this](const ComposeEmailState& state) { presentCompose(state); },
        messagePages_);
    messagePages_->addWidget(thread_);
    return messagePages_;
}

// Ties each session signal to the update function for the part of the window it affects. The
// update functions read the session's state afresh instead of taking values from the signal, so
// calling one more often than needed does no harm to what is shown.
void ClientEmailView::connectSession()
{
    MailSession* session = session_.data();
    connect(session, &MailSession::connectionStateChanged, this, [this] {
        updateConnection();
        updateList();
    });
    connect(session, &MailSession::emailListChanged, this, [this] {
        // The model gets the list before updateList runs, because listState asks the model whether
        // it is sorting. The other way round, the old sorting state would pick the page.
        model_->setEmails(session_->emailList());
        updateList();
        openOnConnect();
    });
    // A large list comes to the rows later than to the session (it is sorted off the main thread).
    connect(model_, &MailListModel::shownChanged, this, [this] {
        // The new rows may hold selected ids that had no row before, so the selection is laid over
        // them again before the page is chosen.
        syncListSelection();
        updateList();
    });
    connect(session, &MailSession::isLoadingListChanged, this, &ClientEmailView::updateList);
    connect(session, &MailSession::emailFolderChanged, this, [this] {
        rows_->setShowFrom(session_->emailFolder() != u"sent");
        // A flag set on the delegate does not repaint the view, so the visible rows are asked to
        // draw again with or without the sender.
        list_->viewport()->update();
        updateList();
    });
    connect(session, &MailSession::totalEmailCountChanged, this, &ClientEmailView::updateHeader);
    connect(session, &MailSession::isThreadedChanged, this, &ClientEmailView::updateHeader);
    connect(session, &MailSession::selectedEmailChanged, this, &ClientEmailView::updateMessage);
    connect(session, &MailSession::threadChanged, this, &ClientEmailView::updateMessage);
    // These six values feed one sidebar state, which updateSidebar rebuilds whole whichever of
    // them changed.
    for (auto signal : { &MailSession::unreadEmailCountChanged, &MailSession::customFoldersChanged,
             &MailSession::deletingFoldersChanged, &MailSession::hasInternetEmailChanged,
             &MailSession::canRequestAccessChanged, &MailSession::emailAccessRequestPendingChanged })
        connect(session, signal, this, &ClientEmailView::updateSidebar);
    connect(session, &MailSession::lastSendErrorChanged, this, &ClientEmailView::updateSendAlert);
    connect(session, &MailSession::emailAccessDeniedChanged, this, &ClientEmailView::updateSendAlert);
    connect(session, &MailSession::canRequestEmailAccessChanged, this, &ClientEmailView::updateSendAlert);
    // The view can outlive its session. It then stays on screen but takes no input, and functions
    // such as updateList and updateSidebar return early on the null pointer.
    connect(session, &MailSession::destroyed, this, [this] { setEnabled(false); });
}

void ClientEmailView::updateTitle()
{
    setWindowTitle(MailWindowText::windowTitle(session_->favorite().name, pane_ == Pane::message));
}

void ClientEmailView::updateConnection()
{
    // A refused certificate is not retried: the list's page says why, and nothing here spins.
    connectionLabel_->setText(session_->certificateRefusal()
            ? QString()
            : MailWindowText::connectionText(session_->isMailConnected(), session_->isReconnecting()));
}

// The order of the tests decides the page. Failure is asked first, since a failed session that is
// not connected would otherwise show as connecting. Loading is asked before the count: with 0
// messages and a load still running the answer is loading, not empty.
ClientEmailView::ListState ClientEmailView::listState() const
{
    if (!session_)
        return ListState::connecting;
    if (session_->connectionError() || session_->certificateRefusal())
        return ListState::failed;
    if (!session_->isMailConnected())
        return ListState::connecting;
    // The new folder's title never sits over the old folder's rows.
    if (session_->isLoadingList() || model_->isSorting())
        return ListState::loading;
    return session_->emailList().isEmpty() ? ListState::empty : ListState::list;
}

void ClientEmailView::updateList()
{
    if (!session_)
        return;
    header_->setVisible(session_->isMailConnected());
    updateHeader();
    switch (listState()) {
    case ListState::failed:
        // A certificate refusal takes precedence over a connection error when both are set. The
        // failed state means at least one is present, so the empty string is just the fallback the
        // types require.
        failureText_->setText(
            session_->certificateRefusal().value_or(session_->connectionError().value_or(QString())));
        // The button is offered for a refused certificate alone, where no automatic retry will
        // come.
        certificateTryAgain_->setVisible(session_->certificateRefusal().has_value());
        listPages_->setCurrentWidget(failedPage_);
        break;
    case ListState::list:
        listPages_->setCurrentWidget(listPage_);
        break;
    case ListState::empty:
        emptyText_->setText(MailWindowText::emptyText(session_->emailFolder(), isSearching_));
        // Drawn anew on each call, so it has the folder's current symbol, the current palette and
        // the screen's pixel ratio.
        emptySymbol_->setPixmap(
            symbolPixmap(MailWindowText::emptySymbol(session_->emailFolder(), isSearching_), 36,
                namedColor(NamedColor::secondary, palette(), 0.5), devicePixelRatioF()));
        listPages_->setCurrentWidget(emptyPage_);
        break;
    case ListState::connecting:
        listPages_->setCurrentWidget(connectingPage_);
        break;
    case ListState::loading:
        listPages_->setCurrentWidget(loadingPage_);
        break;
    }
}

void ClientEmailView::updateHeader()
{
    if (!session_)
        return;
    folderTitle_->setText(MailWindowText::folderTitle(session_->emailFolder()));
    const qsizetype loaded = session_->emailList().size();
    // While the new folder loads, the old folder's count would read as the new one's.
    count_->setVisible(listState() != ListState::loading);
    count_->setText(MailWindowText::countText(loaded, session_->totalEmailCount()));
    // No value means there is nothing more to load, and the button is hidden. Its text is then
    // emptied too, so that an old count does not linger in it.
    const std::optional<QString> more = MailWindowText::loadMoreText(loaded, session_->totalEmailCount());
    loadMore_->setVisible(more.has_value());
    loadMore_->setText(more.value_or(QString()));
    showThreadedSymbol();
    const bool threaded = session_->isThreaded();
    // The tooltip says what a click will do, while the symbol shows the present state: when
    // conversations are on, the symbol is filled and the tooltip offers to disable them. The
    // button has no text, so the tooltip doubles as its accessible name.
    threadedButton_->setToolTip(threaded ? u"Disable conversations"_s : u"Organize by conversation"_s);
    threadedButton_->setAccessibleName(threadedButton_->toolTip());
}

// Drawn again on each palette change as well as on each switch, in the colours of the button's palette.
void ClientEmailView::showThreadedSymbol()
{
    // A palette change can call this after the session has gone, hence the null test; the symbol
    // is then drawn as not threaded.
    const bool threaded = session_ && session_->isThreaded();
    threadedButton_->setIcon(
        symbolIcon(threaded ? u"bubble.left.and.bubble.right.fill"_s : u"bubble.left.and.bubble.right"_s,
            namedColor(threaded ? NamedColor::accent : NamedColor::secondary, threadedButton_->palette())));
}

// A loaded conversation wins over a single selected message, so a message that is part of one is
// shown within it. With neither, the message pane shows progress because it exists for one message
// that is on its way, while the other panes ask the user to select one.
ClientEmailView::MessageState ClientEmailView::messageState() const
{
    if (session_ && !session_->threadEmails().isEmpty())
        return MessageState::thread;
    if (session_ && session_->selectedEmail())
        return MessageState::detail;
    return pane_ == Pane::message ? MessageState::progress : MessageState::placeholder;
}

void ClientEmailView::updateMessage()
{
    // The thread and detail states are returned only with a live session, and detail only with a
    // selected email, so the dereferences in those cases need no test of their own.
    switch (messageState()) {
    case MessageState::thread:
        thread_->showEmails(session_->threadEmails());
        messagePages_->setCurrentWidget(thread_);
        break;
    case MessageState::detail:
        detail_->showEmail(*session_->selectedEmail());
        messagePages_->setCurrentWidget(detail_);
        break;
    case MessageState::progress:
        messagePages_->setCurrentWidget(progressPage_);
        break;
    case MessageState::placeholder:
        messagePages_->setCurrentWidget(placeholderPage_);
        break;
    }
    updateActions();
}

void ClientEmailView::updateActions()
{
    const bool hasMessage = currentMessage().has_value();
    for (QAction* action : { reply_, replyAll_, forward_ })
        if (action)
            action->setEnabled(hasMessage);
    // Delete works on several rows at once as well as on the open message: with {4, 7} selected it
    // is enabled even if no single message is current.
    if (delete_)
        delete_->setEnabled(!selectedIds_.isEmpty() || (session_ && session_->selectedEmail()));
}

void ClientEmailView::updateSidebar()
{
    if (!session_)
        return;
    MailSidebarState state;
    state.unreadCount = session_->unreadEmailCount();
    state.customFolders = session_->customFolders();
    state.deletingFolders = session_->deletingFolders();
    state.hasInternetEmail = session_->hasInternetEmail();
    state.canRequestAccess = session_->canRequestAccess();
    state.accessRequestPending = session_->emailAccessRequestPending();
    sidebar_->setState(state);
}

// MARK: selection

void ClientEmailView::setSelectedIds(const QSet<qint64>& ids)
{
    // An unchanged set ends here, so setting the same selection again neither restarts the wait
    // before reading nor reloads the reader.
    if (ids == selectedIds_)
        return;
    selectedIds_ = ids;
    // The list is brought in line before selectionChanged acts. Both read selectedIds_, which is
    // why it is stored first.
    syncListSelection();
    selectionChanged();
}

// The list shows the window's selection; its own changes come back through listSelectionChanged.
void ClientEmailView::syncListSelection()
{
    if (pane_ != Pane::split)
        return;
    // Keeps the earlier value instead of simply writing false at the end, so a call nested inside
    // another leaves the flag set until the outer one is done.
    const bool was = std::exchange(syncingSelection_, true);
    QItemSelection selection;
    for (qint64 id : selectedIds_) {
        // An id without a row is skipped but stays in selectedIds_, and is selected in the list
        // once shownChanged brings its row.
        const int row = model_->rowOf(id);
        if (row >= 0)
            selection.select(model_->index(row), model_->index(row));
    }
    // The selection model reports this change at once, while the flag is still set. Without the
    // flag, a window selection of {4, 7} with no row for 7 would come back as {4}, and 7 would be
    // lost.
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = was;
}

void ClientEmailView::listSelectionChanged()
{
    if (syncingSelection_ || pane_ != Pane::split)
        return;
    QSet<qint64> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        ids.insert(model_->email(index.row()).id);
    // The list already shows this selection, so unlike setSelectedIds there is nothing to write
    // back to it.
    if (ids == selectedIds_)
        return;
    selectedIds_ = ids;
    selectionChanged();
}

// One selected message is opened after a short wait, none clears the reader, and two or more leave
// the reader as it was.
void ClientEmailView::selectionChanged()
{
    // Cancelled whatever the new selection is. Moving by arrow key from 4 over 5 to 6 faster than
    // readDebounce therefore opens 6 alone.
    readDebounceTask_.cancel();
    updateActions();
    if (selectedIds_.size() == 1) {
        const qint64 id = *selectedIds_.begin();
        readDebounceTask_ = scheduler_.schedule(readDebounce, this, [this, id] { openEmail(id); });
    } else if (selectedIds_.isEmpty()) {
        clearReader();
    }
}

void ClientEmailView::clearReader()
{
    if (!session_)
        return;
    // Both have to be cleared, since messageState looks at the thread first: a thread left behind
    // would keep its page showing with no message selected.
    session_->setSelectedEmail(std::nullopt);
    session_->clearThread();
}

// Runs at construction and again on each change of the list, until the message asked for is found.
// While no entry matches, the request stays in the session and the next list is tried.
void ClientEmailView::openOnConnect()
{
    if (!session_ || !session_->openOnConnect || session_->emailList().isEmpty())
        return;
    const std::optional<ClientEmail> entry
        = MailListSelection::openOnConnectEntry(session_->emailList(), *session_->openOnConnect);
    if (!entry)
        return;
    // The request is dropped before anything is selected, so a list change set off by the opening
    // cannot carry it out a second time.
    session_->openOnConnect.reset();
    setSelectedIds({ entry->id });
    // Opened at once: the debounce is for a selection that moves.
    readDebounceTask_.cancel();
    openEmail(entry->id);
}

} // namespace tavren

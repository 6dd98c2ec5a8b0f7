/*
 * Shows a chat's rooms, direct conversations and people in one fixed-width column, and turns
 * clicks on them into session commands or context menus. The session is the source of the data:
 * its signals call rebuildRooms or rebuildPeople, which read the session again instead of patching
 * what is on screen. A click sends a command and leaves the display alone, so the highlight moves
 * when the session reports the change. Rooms and conversations are real widgets rebuilt on each
 * change, while people go through a list model that asks the panel for icons as they are drawn. A
 * timer, set again after each room rebuild, refreshes the rows when a mute runs out.
 */
#include "chat/ui/ChatSidePanel.h"

#include "boardsession/ui/ChatMenu.h"
#include "chat/ChatAccessibleText.h"
#include "chat/ChatMessageMenu.h"
#include "chat/ChatNotificationModel.h"
#include "chat/ChatSession.h"
#include "chat/ui/ChatAvatarSource.h"
#include "chat/ui/ChatNotificationMenu.h"
#include "chat/ui/UserAvatar.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/TextStyle.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Side of the status and unread dots in logical pixels. It is also the icon size of the people
// list in the classic layout, so the two stay equal.
constexpr int dotSide = 7;

// One clickable row of the panel; current rows sit on the accent colour at 20 %.
class PanelRow : public QWidget {
public:
    // Either callback may be empty; the event handlers test it before calling. The row knows
    // nothing of rooms or users: what it opens is held entirely in the captures of these
    // functions.
    PanelRow(bool current, std::function<void()> onClick, std::function<void(QPoint)> onMenu, QWidget* parent)
        : QWidget(parent)
        , current_(current)
        , onClick_(std::move(onClick))
        , onMenu_(std::move(onMenu))
    {
        setCursor(Qt::PointingHandCursor);
        setProperty("current", current);
        // Reachable by Tab: Return or Space opens the row, the Menu key its menu.
        setFocusPolicy(Qt::TabFocus);
        // The ring is a child of the row and is deleted with it, so no pointer is kept.
        new FocusRing(this, 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Other rows paint nothing of their own; their labels are child widgets that draw
        // themselves.
        if (!current_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, namedColor(NamedColor::accent, palette(), 0.2));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click counts on release and inside the row, so pressing and then dragging off the
        // row cancels it. The callback stays the last step here, because it can lead to a rebuild
        // that discards this row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onMenu_)
            onMenu_(event->globalPos());
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onClick_)
            onClick_();
        else
            QWidget::keyPressEvent(event);
    }

private:
    bool current_;
    std::function<void()> onClick_;
    std::function<void(QPoint)> onMenu_;
};

// The "Channels" heading, whose context menu is the board's notification menu.
class Heading : public QWidget {
public:
    Heading(std::function<void(QPoint)> onMenu, QWidget* parent)
        : QWidget(parent)
        , onMenu_(std::move(onMenu))
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onMenu_)
            onMenu_(event->globalPos());
    }

private:
    std::function<void(QPoint)> onMenu_;
};

// Shared by the Channels, Messages and Users headings, so that they look alike. The caller adds
// margins where its layout does not supply them.
QLabel* headingLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = textStyleFont(TextStyle::subheadline, parent->font());
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette));
    label->setPalette(palette);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A half-transparent grey shows on light and dark backgrounds alike; the alpha of 70 out of
    // 255 is about 27 %. The plain shadow makes the frame draw as a single flat line in this
    // colour.
    line->setStyleSheet(u"color: rgba(128,128,128,70);"_s);
    return line;
}

// The pixmap is allocated in device pixels but drawn in logical ones: side 7 at ratio 2 gives a 14
// by 14 pixmap, and the ellipse is still given as 7 by 7. Setting the ratio before the painter is
// opened is what makes that scaling work.
QPixmap dot(int side, const QColor& colour, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return pixmap;
}

// Works on its own copy of the font and returns it untouched when `yes` is false, so callers can
// pass the layout flag straight in. The style hint steers font matching to another fixed-width
// family where the named one is not installed.
QFont monospaced(QFont font, bool yes)
{
    if (yes) {
        font.setFamily(u"DejaVu Sans Mono"_s);
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

void clearColumn(QVBoxLayout* column)
{
    // A row may be the sender of what asked for the rebuild: it goes once the event is done.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now; otherwise it would
            // stay visible along with its replacement until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting the item frees only that wrapper,
        // not the widget, which is why the widget is dealt with separately above.
        delete item;
    }
}

} // namespace

// The people of the room for the list view: rows are read from the session's list when drawn, so that a
// room of hundreds costs a reset per change and only the rows on screen are drawn.
class ChatPeopleModel final : public QAbstractListModel {
public:
    // The panel is also the QObject parent, so it deletes the model.
    explicit ChatPeopleModel(ChatSidePanel& panel)
        : QAbstractListModel(&panel)
        , panel_(panel)
    {
    }

    // The model holds no rows of its own, so a reset has nothing to replace between the two calls;
    // it just makes the view ask for the count and the data again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A valid parent means a question about children of a row, and a flat list has none.
        // Without a session the list is empty.
        return parent.isValid() || !panel_.session_ ? 0 : int(panel_.session_->chatUsers().size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is checked against the present count, since the session's list may have become
        // shorter than it was when the index was made.
        if (!panel_.session_ || index.row() < 0 || index.row() >= rowCount())
            return {};
        const ChatUserPresence& person = panel_.session_->chatUsers().at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return panel_.classic_ && person.isBot ? person.name + u" \u2726"_s : person.name;
        case Qt::UserRole:
            return person.name;
        case Qt::DecorationRole:
            // Classic rows show presence as a bare dot. The other layout draws a face, and
            // personIcon paints the presence dot onto it.
            if (panel_.classic_) {
                return QIcon(dot(dotSide,
                    namedColor(person.isAway ? NamedColor::yellow : NamedColor::green, panel_.palette()),
                    panel_.devicePixelRatioF()));
            }
            return panel_.personIcon(person);
        case Qt::ForegroundRole:
            // An away person's name is dimmed; for the others an empty value leaves the view's own
            // text colour in place.
            if (person.isAway)
                return namedColor(NamedColor::secondary, panel_.palette());
            return {};
        case Qt::FontRole:
            return monospaced(textStyleFont(TextStyle::callout, panel_.font()), panel_.classic_);
        default:
            return {};
        }
    }

private:
    ChatSidePanel& panel_;
};

ChatSidePanel::ChatSidePanel(ChatSession& session, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
{
    setObjectName(u"chatSidePanel"_s);
    setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(u"Rooms and direct messages"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the width of the scroll area, which fits the horizontal scroll bar
    // being switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rooms = new QWidget(scroll);
    auto* roomsLayout = new QVBoxLayout(rooms);
    roomsLayout->setContentsMargins(0, 0, 0, 0);
    roomsLayout->setSpacing(0);

    // The menu is built when it is asked for, so it shows the notification settings of that
    // moment.
    channelsHeading_ = new Heading([this](QPoint at) { popup(boardMenu(), at); }, rooms);
    channelsHeading_->setObjectName(u"channelsHeading"_s);
    auto* headingRow = new QHBoxLayout(channelsHeading_);
    headingRow->setContentsMargins(8, 6, 8, 6);
    headingRow->setSpacing(4);
    headingRow->addWidget(headingLabel(u"Channels"_s, channelsHeading_));
    channelsBell_ = new QLabel(channelsHeading_);
    channelsBell_->setObjectName(u"boardMutedBell"_s);
    headingRow->addWidget(channelsBell_);
    headingRow->addStretch();
    roomsLayout->addWidget(channelsHeading_);
    roomsLayout->addWidget(divider(rooms));
    roomsColumn_ = new QVBoxLayout;
    roomsColumn_->setSpacing(0);
    roomsLayout->addLayout(roomsColumn_);

    // Heading, dividers and rows share one container, so that rebuildRooms can hide the whole
    // section when there are no conversations.
    messagesSection_ = new QWidget(rooms);
    auto* messagesLayout = new QVBoxLayout(messagesSection_);
    messagesLayout->setContentsMargins(0, 4, 0, 0);
    messagesLayout->setSpacing(0);
    messagesLayout->addWidget(divider(messagesSection_));
    messagesHeading_ = headingLabel(u"Messages"_s, messagesSection_);
    messagesHeading_->setContentsMargins(8, 6, 8, 6);
    messagesLayout->addWidget(messagesHeading_);
    messagesLayout->addWidget(divider(messagesSection_));
    conversationsColumn_ = new QVBoxLayout;
    conversationsColumn_->setSpacing(0);
    messagesLayout->addLayout(conversationsColumn_);
    roomsLayout->addWidget(messagesSection_);
    roomsLayout->addStretch();
    scroll->setWidget(rooms);
    column->addWidget(scroll, 1);

    column->addSpacing(4);
    column->addWidget(divider(this));
    QLabel* users = headingLabel(u"Users"_s, this);
    users->setContentsMargins(8, 6, 8, 6);
    column->addWidget(users);
    column->addWidget(divider(this));
    people_ = new QListView(this);
    peopleModel_ = new ChatPeopleModel(*this);
    people_->setModel(peopleModel_);
    people_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    people_->setObjectName(u"peopleList"_s);
    people_->setAccessibleName(u"People"_s);
    people_->setFrameShape(QFrame::NoFrame);
    // The view may measure one row and use that height for the rest. This holds because the rows
    // share one font and one icon size; a row of a different height would be laid out wrongly.
    people_->setUniformItemSizes(true);
    people_->setSpacing(0);
    people_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(people_, &QListView::clicked, this,
        [this](const QModelIndex& index) { messageUser(index.data(Qt::UserRole).toString()); });
    // For a scroll area the position arrives in viewport coordinates, which is what indexAt
    // expects and why the viewport does the mapping to the screen. A click below the last person
    // gives an invalid index and opens nothing.
    connect(people_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        if (const QModelIndex index = people_->indexAt(at); index.isValid())
            popup(personMenu(index.data(Qt::UserRole).toString()), people_->viewport()->mapToGlobal(at));
    });
    column->addWidget(people_, 1);

    // These signals have the same form and can share a loop. Avatar changes are connected a second
    // time further down, because both conversation rows and the people list draw avatars.
    for (auto signal : { &ChatSession::channelsChanged, &ChatSession::dmConversationsChanged,
             &ChatSession::notifyPrefsChanged, &ChatSession::conversationChanged,
             &ChatSession::avatarsChanged })
        connect(&session, signal, this, &ChatSidePanel::rebuildRooms);
    connect(&session, &AppChatSession::chatChannelNameChanged, this, &ChatSidePanel::rebuildRooms);
    connect(&session, &AppChatSession::viewingDMUserChanged, this, &ChatSidePanel::rebuildRooms);
    connect(&session, &ChatSession::usersChanged, this, &ChatSidePanel::rebuildPeople);
    connect(&session, &ChatSession::avatarsChanged, this, &ChatSidePanel::rebuildPeople);
    // Must stay after the widgets and columns are made, since the rebuilds use them without
    // checking for null.
    refresh();
}

void ChatSidePanel::setClassicLayout(bool classic)
{
    // Setting the same layout again costs nothing; a real change rebuilds both halves, because row
    // fonts, spacing and icon sizes depend on it.
    if (classic_ == classic)
        return;
    classic_ = classic;
    refresh();
}

void ChatSidePanel::refresh()
{
    rebuildRooms();
    rebuildPeople();
}

// Gives the rows in display order. No entry is null, because rebuildRooms puts only widgets into
// this column; rows awaiting deletion have already left the layout and do not appear.
QList<QWidget*> ChatSidePanel::roomRows() const
{
    QList<QWidget*> rows;
    for (int at = 0; at < roomsColumn_->count(); ++at)
        rows.append(roomsColumn_->itemAt(at)->widget());
    return rows;
}

QList<QWidget*> ChatSidePanel::conversationRows() const
{
    QList<QWidget*> rows;
    for (int at = 0; at < conversationsColumn_->count(); ++at)
        rows.append(conversationsColumn_->itemAt(at)->widget());
    return rows;
}

// Replaces all room and conversation rows. Row widgets are therefore short-lived, and a pointer to
// one must not be kept across a session signal. Without a session the existing rows are left as
// they are.
void ChatSidePanel::rebuildRooms()
{
    if (!session_)
        return;
    const QDateTime now = session_->scheduler().now();
    const bool boardMuted = ChatNotificationModel::isMuted(session_->notifyPrefs(), u"board"_s, now);
    channelsBell_->setVisible(boardMuted);
    if (boardMuted) {
        channelsBell_->setPixmap(symbolPixmap(
            u"bell.slash"_s, 10, namedColor(NamedColor::secondary, palette()), devicePixelRatioF()));
    }
    clearColumn(roomsColumn_);
    for (const ChatChannelInfo& room : session_->chatChannels())
        roomsColumn_->addWidget(roomRow(room));
    clearColumn(conversationsColumn_);
    const QList<ClientDMConversation>& conversations = session_->dmConversations();
    messagesSection_->setVisible(!conversations.isEmpty());
    for (const ClientDMConversation& conversation : conversations)
        conversationsColumn_->addWidget(conversationRow(conversation));
    // Comes with every rebuild because a change of the notification settings can move the next
    // mute end.
    scheduleMuteEnd();
}

void ChatSidePanel::scheduleMuteEnd()
{
    // The old timer goes first, even when no new one follows, so at most one is pending.
    muteEndTask_.cancel();
    if (!session_)
        return;
    Scheduler& clock = session_->scheduler();
    const QDateTime now = clock.now();
    const std::optional<QDateTime> end = ChatNotificationModel::nextMuteEnd(session_->notifyPrefs(), now);
    if (!end)
        return;
    // A mute "forever" lies centuries ahead; no timer needs to wait that long.
    constexpr qint64 longestWait = qint64(24) * 3600 * 1000;
    // The extra millisecond puts the wake-up just past the end instead of on it: a mute ending in
    // 90 seconds waits 90001 ms. One ending in 30 hours waits 24 hours first; the rebuild then
    // schedules the remaining 6.
    const qint64 wait = std::min(now.msecsTo(*end) + 1, longestWait);
    muteEndTask_ = clock.schedule(std::chrono::milliseconds(wait), this, [this] {
        // The rebuild also sets the next timer through scheduleMuteEnd, so the chain continues
        // until no mute end is left. Listeners hear of it after the rows are up to date.
        rebuildRooms();
        emit muteEnded();
    });
}

QWidget* ChatSidePanel::roomRow(const ChatChannelInfo& room)
{
    // Both the open conversation and the channel name are handed to the model, which decides from
    // the two together whether this room is the current one.
    const auto& dm = session_->viewingDMUser();
    const auto& current = session_->chatChannelName();
    const bool isCurrent = ChatNotificationModel::isCurrentRoom(room.name, dm, current);
    const bool showsDot = ChatNotificationModel::showsUnreadDot(room, dm, current);
    const QString target = u'#' + room.name;
    // The callbacks hold a copy of the name, not a reference to `room`, which lives in the
    // session's list and may be gone by the time of the click. The panel is only a first parent:
    // adding the row to the column moves it under the scrolled widget.
    auto* row = new PanelRow(
        isCurrent, [this, name = room.name] { openChannel(name); },
        [this, name = room.name](QPoint at) { popup(roomMenu(name), at); }, this);
    row->setObjectName(u"roomRow"_s);
    row->setAccessibleName(ChatAccessibleText::roomRow(room.name, showsDot, isCurrent));
    row->setToolTip(room.topic);
    row->setProperty("room", room.name);
    row->setProperty("unreadDot", showsDot);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    auto* hash = new QLabel(u"#"_s, row);
    hash->setFont(monospaced(textStyleFont(TextStyle::caption, font()), true));
    QPalette cyan = hash->palette();
    cyan.setColor(QPalette::WindowText, namedColor(NamedColor::cyan, cyan));
    hash->setPalette(cyan);
    layout->addWidget(hash);
    auto* name = new QLabel(room.name, row);
    name->setObjectName(u"rowName"_s);
    // Without this the label would guess the format, and a name containing markup would be shown
    // as rich text instead of as typed.
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = monospaced(textStyleFont(TextStyle::callout, font()), true);
    // Bold marks both the current room and one with unread messages; the accent colour and the dot
    // tell the two apart.
    nameFont.setBold(isCurrent || showsDot);
    name->setFont(nameFont);
    if (isCurrent) {
        QPalette accent = name->palette();
        accent.setColor(QPalette::WindowText, namedColor(NamedColor::accent, accent));
        name->setPalette(accent);
    }
    layout->addWidget(name, 1);
    const QDateTime now = session_->scheduler().now();
    // The symbol is looked up under the name with its "#", the same target form that roomMenu
    // uses, so the icon reflects what that menu sets.
    if (const auto symbol = ChatNotificationModel::rowStatusSymbol(session_->notifyPrefs(), target, now)) {
        auto* status = new QLabel(row);
        status->setObjectName(u"rowStatus"_s);
        status->setProperty("symbol", *symbol);
        status->setPixmap(
            symbolPixmap(*symbol, 10, namedColor(NamedColor::secondary, palette()), devicePixelRatioF()));
        layout->addWidget(status);
    }
    if (showsDot) {
        auto* unread = new QLabel(row);
        unread->setObjectName(u"unreadDot"_s);
        unread->setToolTip(u"New messages"_s);
        unread->setPixmap(dot(dotSide, namedColor(NamedColor::accent, palette()), devicePixelRatioF()));
        layout->addWidget(unread);
    }
    return row;
}

// Built like a room row, but with a count instead of a dot, and with a lead that depends on the
// layout: an "@" in the classic one, an avatar in the other.
QWidget* ChatSidePanel::conversationRow(const ClientDMConversation& conversation)
{
    const bool isCurrent = session_->viewingDMUser() == conversation.otherUser;
    // The whole conversation is captured by value because closing it later needs its channel name
    // as well as the user.
    auto* row = new PanelRow(
        isCurrent, [this, conversation] { openConversation(conversation); },
        [this, conversation](QPoint at) { popup(conversationMenu(conversation), at); }, this);
    row->setObjectName(u"conversationRow"_s);
    row->setAccessibleName(
        ChatAccessibleText::conversationRow(conversation.otherUser, conversation.unreadCount, isCurrent));
    row->setProperty("user", conversation.otherUser);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(classic_ ? 4 : 8);
    if (classic_) {
        auto* at = new QLabel(u"@"_s, row);
        at->setFont(monospaced(textStyleFont(TextStyle::caption, font()), true));
        QPalette purple = at->palette();
        purple.setColor(QPalette::WindowText, namedColor(NamedColor::purple, purple));
        at->setPalette(purple);
        layout->addWidget(at);
    } else {
        // The bot flag comes from the people list, as the conversation itself is not asked for
        // one. Without an avatar source the widget gets no picture and is still created.
        layout->addWidget(
            new UserAvatar(conversation.otherUser, 24, isBot(session_->chatUsers(), conversation.otherUser),
                avatars_ ? avatars_->avatarFor(conversation.otherUser) : std::nullopt, row));
    }
    auto* name = new QLabel(conversation.otherUser, row);
    name->setObjectName(u"rowName"_s);
    name->setTextFormat(Qt::PlainText);
    // Fixed-width only in the classic layout, unlike room names, which use it in both.
    QFont nameFont = monospaced(textStyleFont(TextStyle::callout, font()), classic_);
    nameFont.setBold(conversation.unreadCount >= 1);
    name->setFont(nameFont);
    if (isCurrent) {
        QPalette accent = name->palette();
        accent.setColor(QPalette::WindowText, namedColor(NamedColor::accent, accent));
        name->setPalette(accent);
    }
    layout->addWidget(name, 1);
    const QString target = u'@' + conversation.otherUser;
    if (const auto symbol = ChatNotificationModel::rowStatusSymbol(
            session_->notifyPrefs(), target, session_->scheduler().now())) {
        auto* status = new QLabel(row);
        status->setObjectName(u"rowStatus"_s);
        status->setProperty("symbol", *symbol);
        status->setPixmap(
            symbolPixmap(*symbol, 10, namedColor(NamedColor::secondary, palette()), devicePixelRatioF()));
        layout->addWidget(status);
    }
    // A count of zero shows no badge at all, and the name above is bold under the same condition.
    if (conversation.unreadCount >= 1) {
        auto* badge = new QLabel(QString::number(conversation.unreadCount), row);
        badge->setObjectName(u"unreadCount"_s);
        QFont bold = font();
        bold.setPointSizeF(10);
        bold.setBold(true);
        badge->setFont(bold);
        badge->setStyleSheet(
            u"QLabel { color: white; background: %1; border-radius: 7px; padding: 1px 5px; }"_s.arg(
                namedColor(NamedColor::red, palette()).name()));
        layout->addWidget(badge);
    }
    return row;
}

void ChatSidePanel::rebuildPeople()
{
    const int side = classic_ ? dotSide : 24;
    // Set before the reset, so that the view measures the rows with the icon size of the current
    // layout: 7 for dots, 24 for faces.
    people_->setIconSize({ side, side });
    peopleModel_->reset();
}

// Runs while the list is drawing, so finished icons are kept and a repeated call costs one lookup.
QIcon ChatSidePanel::personIcon(const ChatUserPresence& person)
{
    const std::optional<QString> avatar = avatars_ ? avatars_->avatarFor(person.name) : std::nullopt;
    // The key combines what the drawing takes from the person: a human "ann" who is away and has
    // no avatar gives "ann", "01" and an empty last part, separated by line breaks. A new input to
    // the drawing below that comes from the person must be added here too, or old icons would be
    // returned for it.
    const QString key = person.name + u'\n' + QString::number(person.isBot) + QString::number(person.isAway)
        + u'\n' + avatar.value_or(QString());
    if (const auto found = faces_.constFind(key); found != faces_.constEnd())
        return *found;
    // A simple bound on memory: once more than 2000 icons are held, the whole cache is dropped and
    // fills again from the rows being drawn.
    if (faces_.size() > 2000)
        faces_.clear();
    const qreal ratio = devicePixelRatioF();
    const QImage face = UserAvatar::render(person.name, 24, person.isBot, avatar, ratio);
    QPixmap pixmap(QSize(24, 24) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(person.isAway ? 0.6 : 1.0);
    painter.drawImage(QRectF(0, 0, 24, 24), face);
    // Only the face fades for someone away; the presence dot is drawn at full strength.
    painter.setOpacity(1.0);
    if (!person.isBot) {
        const QColor colour = namedColor(person.isAway ? NamedColor::yellow : NamedColor::green, palette());
        painter.setPen(QPen(namedColor(NamedColor::primary, palette(), 0.25), 1));
        painter.setBrush(colour);
        // The circle spans 15.5 to 23.5, and its outline of width 1 adds half a pixel on each
        // side, so it ends exactly at the 24 pixel edge without being cut off.
        painter.drawEllipse(QRectF(15.5, 15.5, 8, 8));
    }
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    const QIcon icon(pixmap);
    faces_.insert(key, icon);
    return icon;
}

void ChatSidePanel::openChannel(const QString& room)
{
    if (!session_)
        return;
    // The model works out which commands lead from the present view to the room, and they are sent
    // in the order given. An empty list sends nothing.
    for (const QString& command : ChatNotificationModel::openChannelCommands(
             room, session_->viewingDMUser(), session_->chatChannelName()))
        session_->sendMessage(command);
}

void ChatSidePanel::openConversation(const ClientDMConversation& conversation)
{
    messageUser(conversation.otherUser);
}

// Shared by a click on a person, a click on a conversation and the Direct Message action. The name
// must be the plain user name, without the "@" used for notification targets.
void ChatSidePanel::messageUser(const QString& name)
{
    if (session_)
        session_->sendMessage(u"/dm "_s + name);
}

void ChatSidePanel::closeConversation(const ClientDMConversation& conversation)
{
    if (session_)
        session_->closeDM(conversation.channelName);
}

ChatMenu* ChatSidePanel::boardMenu(QWidget* parent)
{
    // Each call makes a new menu that belongs to the caller, or to `parent` when one is given.
    // Without a session it comes back empty.
    auto* menu = new ChatMenu(QString(), parent);
    if (session_)
        ChatNotificationMenu::fill(menu, *session_, u"board"_s);
    return menu;
}

ChatMenu* ChatSidePanel::roomMenu(const QString& room, QWidget* parent)
{
    auto* menu = new ChatMenu(QString(), parent);
    if (session_)
        ChatNotificationMenu::fill(menu, *session_, u'#' + room);
    return menu;
}

ChatMenu* ChatSidePanel::conversationMenu(const ClientDMConversation& conversation, QWidget* parent)
{
    auto* menu = new ChatMenu(QString(), parent);
    if (!session_)
        return menu;
    ChatNotificationMenu::fill(menu, *session_, u'@' + conversation.otherUser);
    menu->addSeparator();
    QAction* block = menu->addAction(u"Block "_s + conversation.otherUser + u"\u2026"_s);
    ChatMenu::setDestructive(block);
    // The panel blocks nobody itself; it only passes the request on through the signal. The name
    // is captured by value because the menu outlives this call.
    connect(block, &QAction::triggered, this,
        [this, name = conversation.otherUser] { emit blockRequested(name); });
    QAction* close = menu->addAction(u"Close Conversation"_s);
    ChatMenu::setDestructive(close);
    connect(close, &QAction::triggered, this, [this, conversation] { closeConversation(conversation); });
    return menu;
}

ChatMenu* ChatSidePanel::personMenu(const QString& name, QWidget* parent)
{
    auto* menu = new ChatMenu(QString(), parent);
    connect(
        menu->addAction(u"Direct Message"_s), &QAction::triggered, this, [this, name] { messageUser(name); });
    // Blocking is offered for other people only, so the user's own row has just the Direct Message
    // action, as it also has when there is no session.
    if (session_ && !ChatMessageMenu::isMe(name, session_->username())) {
        menu->addSeparator();
        QAction* block = menu->addAction(u"Block "_s + name + u"\u2026"_s);
        ChatMenu::setDestructive(block);
        connect(block, &QAction::triggered, this, [this, name] { emit blockRequested(name); });
    }
    return menu;
}

// Takes over the menu: popup returns at once while the menu is still open, so the menu deletes
// itself on closing and callers must not use it afterwards.
void ChatSidePanel::popup(ChatMenu* menu, const QPoint& globalPos)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// Names are compared without regard to case and the first match decides. Someone not in the list
// counts as no bot.
bool ChatSidePanel::isBot(const QList<ChatUserPresence>& people, const QString& name)
{
    for (const ChatUserPresence& person : people) {
        if (person.name.compare(name, Qt::CaseInsensitive) == 0)
            return person.isBot;
    }
    return false;
}

} // namespace tavren

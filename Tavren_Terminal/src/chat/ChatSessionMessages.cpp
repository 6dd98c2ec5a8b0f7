/*
 * Builds chat lines from events, routes them to the conversation on view or to the direct-message
 * list, and keeps the shown list within messageLimit. Lines pass from handleMessagePath through
 * buildLine to placeLine, which sends them to the history buffer, the opening buffer or the list
 * itself. After a switch, restoreConversation shows cached lines and starts the opening buffer;
 * flushOpeningBuffer later merges the collected burst by message number. Older history is
 * collected between begin and end events and put in front. When that cuts off the newest lines,
 * newerMessagesDropped_ is set and the conversation must be reopened.
 */
#include "chat/ChatSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "chat/BoardUrl.h"
#include "transfers/FileTransferManager.h"

#include <QHash>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {
// Restarted by each buffered line, so the burst is merged once no line has come for this long.
constexpr std::chrono::milliseconds openingQuiet { 150 };
// Applies from the switch until the first line arrives, after which the shorter quiet time takes
// over.
constexpr std::chrono::milliseconds openingFirstWait { 1000 };
// Bounds a steady stream that never goes quiet: the 99th line still waits, the 100th is merged at
// once.
constexpr qsizetype openingBurstLimit = 100;
} // namespace

// MARK: lines

void ChatSession::setBody(ClientChatMessage& line, QString whole)
{
    // A short body also clears the two long-body fields, because an edit can replace a long text
    // with a short one.
    if (!isShortened(whole)) {
        line.body = std::move(whole);
        line.wholeBody.reset();
        line.bodyShortened = false;
        return;
    }
    // The shown part is taken first, as the whole text is moved away two lines below.
    line.body = shownBody(whole);
    line.bodyShortened = true;
    line.wholeBody = longBodies_.keep(std::move(whole));
}

// Cuts the oldest lines: three over the limit removes the first three. Since those lines now exist
// only as older history, hasOlderHistory_ is raised. Returns whether anything was cut.
bool ChatSession::trimToLimit()
{
    const qsizetype excess = chatMessages_.size() - messageLimit;
    if (excess <= 0)
        return false;
    chatMessages_.removeFirst(excess);
    if (!hasOlderHistory_) {
        hasOlderHistory_ = true;
        emit historyStateChanged();
    }
    return true;
}

ClientChatMessage ChatSession::buildLine(const QString& type, const QString& user, const QJsonObject& event)
{
    ClientChatMessage line;
    // The id is made here and is separate from the board's number; history anchoring and the
    // last-line check in flushOpeningBuffer depend on it.
    line.id = QUuid::createUuid();
    const std::optional<QString> stamp = json::text(event, "timestamp"_L1);
    const std::optional<QDateTime> parsed = stamp ? json::internetDateTime(*stamp) : std::nullopt;
    // A missing or unreadable timestamp falls back to the current time.
    line.timestamp = parsed.value_or(scheduler_->now());
    line.type = type;
    line.username = user;
    setBody(line, wholeText(event, "body"_L1).value_or(QString()));
    line.channel = json::text(event, "channel"_L1).value_or(QString());
    line.dbMessageId = chatEventMessageId(event);
    if (type == u"attachment") {
        if (std::optional<QString> url = json::text(event, "url"_L1)) {
            // An address that does not resolve leaves the attachment without a link, but the line
            // itself is still shown.
            line.attachmentURL = fileTransferManager_->resolveURL(*url);
            if (!line.attachmentURL)
                Log::debug(
                    [] { return std::string("[ChatSession] attachment address is not http(s) — dropped"); });
        }
        line.attachmentSize = json::integer(event, "size"_L1);
    }
    line.edited = json::flag(event, "edited"_L1).value_or(false);
    return line;
}

// Gives the direct conversation a line belongs to, or nothing for a room line. A filled
// "channelName" decides at once; "channel" is ambiguous and counts only if it names a conversation
// already known or on view.
std::optional<QString> ChatSession::dmChannelOf(const QJsonObject& event) const
{
    if (const std::optional<QString> named = json::text(event, "channelName"_L1); named && !named->isEmpty())
        return named;
    const std::optional<QString> channel = json::text(event, "channel"_L1);
    if (!channel || channel->isEmpty())
        return std::nullopt;
    // Boards also name the room in a direct message's "channel", which makes a conversation of that name:
    // a room the user is in or the board lists stays a room, so its lines never leave it.
    if (chatChannelName() == *channel || roomRows_.contains(*channel))
        return std::nullopt;
    if (viewingDMChannel_ == *channel || dmConversations_.find(*channel))
        return channel;
    return std::nullopt;
}

// Updates the people for join and leave, then routes the line. A direct message for a conversation
// not on view changes only the conversation list and returns; the rest is built and placed. Joins
// and leaves continue past the first block, so they also appear as lines.
void ChatSession::handleMessagePath(const QString& type, const QJsonObject& event)
{
    const QString user = json::text(event, "user"_L1).value_or(QString());
    if (type == u"join" && !user.isEmpty() && !userCounts_.contains(user)) {
        addPerson(user);
        emit usersChanged();
    } else if (type == u"leave" && !user.isEmpty()) {
        if (removePersonNamed(user))
            emit usersChanged();
    }
    if (type == u"dm" && event.value("user"_L1).isString()) {
        const std::optional<QString> channelName = json::text(event, "channelName"_L1);
        const QString conversation = channelName && !channelName->isEmpty()
            ? *channelName
            : json::text(event, "channel"_L1).value_or(QString());
        // While a DM is open, a missing name on either side counts as a match, since nothing shows
        // that the line belongs elsewhere. With a room open, only a sender text such as "to bob"
        // is shown in place.
        bool onView = false;
        if (viewingDMUser())
            onView = !viewingDMChannel_ || conversation.isEmpty() || *viewingDMChannel_ == conversation;
        else
            onView = user.startsWith(u"to "_s);
        if (!onView) {
            updateDMConversation(conversation, user, json::text(event, "body"_L1));
            return;
        }
    } else if (const std::optional<QString> conversation = dmChannelOf(event)) {
        // A file or any other line sent in a direct conversation belongs there, never in the room on view.
        if (!viewingDMUser() || (viewingDMChannel_ && *viewingDMChannel_ != *conversation)) {
            updateDMConversation(*conversation, user, json::text(event, "body"_L1));
            return;
        }
    }
    placeLine(buildLine(type, user, event), json::flag(event, "history"_L1).value_or(false));
}

// The checks run in order of priority: history batch, opening burst, a number already shown, a gap
// at the end, and last a plain append. A history line that arrives with no batch open is treated
// like a live one.
void ChatSession::placeLine(ClientChatMessage line, bool isHistory)
{
    if (isHistory && historyBuffer_) {
        // More than the list can hold would be cut at the end anyway.
        if (historyBuffer_->size() < messageLimit)
            historyBuffer_->append(std::move(line));
        return;
    }
    if (openingBuffer_) {
        openingBuffer_->append(std::move(line));
        if (openingBuffer_->size() >= openingBurstLimit)
            flushOpeningBuffer();
        else
            scheduleOpeningFlush(openingQuiet);
        return;
    }
    if (line.dbMessageId) {
        if (std::optional<qsizetype> row = chatMessages_.lastIndexOfNumber(*line.dbMessageId)) {
            // A repeated number refreshes the text of the shown line in place, so its id,
            // reactions and previews survive and the view does not scroll.
            chatMessages_.update(*row, [&](ClientChatMessage& shown) {
                shown.body = line.body;
                shown.wholeBody = line.wholeBody;
                shown.bodyShortened = line.bodyShortened;
                shown.edited = line.edited;
            });
            return;
        }
    }
    if (newerMessagesDropped_) {
        // The newest lines were cut for older history: a live line would sit behind a gap.
        reopenAfterTrim();
        return;
    }
    appendCapped(std::move(line));
}

void ChatSession::appendCapped(ClientChatMessage line)
{
    chatMessages_.append(std::move(line));
    bumpScroll();
    trimToLimit();
}

void ChatSession::reachedBottom()
{
    if (newerMessagesDropped_)
        reopenAfterTrim();
}

// Asks the board for the conversation again when the end of the list is missing. Without a
// conversation or connection it returns with the flag still set, so a later line or reachedBottom
// can try again.
void ChatSession::reopenAfterTrim()
{
    std::optional<QString> key = conversationKey();
    if (!key || !isChatConnected_)
        return;
    // Cleared before sending, so further lines do not send the same request again.
    newerMessagesDropped_ = false;
    Log::debug(
        [] { return std::string("[ChatSession] Newer messages were cut for history — opening again"); });
    // For a DM with Bob the target is "@Bob" and the command "/dm Bob"; for the room lobby they
    // are "#lobby" and "/join #lobby". The prefix is skipped again when the opened name is
    // compared.
    const QString target = viewingDMUser() ? u'@' + *viewingDMUser() : u'#' + *chatChannelName();
    setPendingOpen(target);
    sendMessage(viewingDMUser() ? u"/dm "_s + *viewingDMUser() : u"/join "_s + target);
    watchOpen(target);
}

void ChatSession::bumpScroll()
{
    ++chatScrollTrigger_;
    emit chatScrollTriggerChanged();
}

void ChatSession::bumpOpen()
{
    ++chatOpenTrigger_;
    emit chatOpenTriggerChanged();
}

// MARK: history

void ChatSession::handleHistoryBegin(const QJsonObject& event)
{
    // Having a buffer is what makes placeLine collect history lines, and a new begin discards an
    // unfinished batch.
    historyBuffer_ = QList<ClientChatMessage>();
    hasOlderHistory_ = json::flag(event, "hasMore"_L1).value_or(false);
    emit historyStateChanged();
}

void ChatSession::handleHistoryEnd()
{
    // An end without a begin yields an empty batch, so only the loading state is reset.
    QList<ClientChatMessage> collected = historyBuffer_.value_or(QList<ClientChatMessage>());
    historyBuffer_.reset();
    isLoadingHistory_ = false;
    QList<ClientChatMessage> fresh;
    fresh.reserve(collected.size());
    // Lines whose number is already shown are skipped, as a batch may overlap the list. Lines
    // without a number cannot be compared and are kept.
    for (ClientChatMessage& line : collected)
        if (!line.dbMessageId || !chatMessages_.containsNumber(*line.dbMessageId))
            fresh.append(std::move(line));
    if (fresh.isEmpty()) {
        emit historyStateChanged();
        return;
    }
    // Taken before the prepend, so it names the line that was at the top until now, not the first
    // of the older ones.
    historyAnchor_ = chatMessages_.isEmpty() ? std::nullopt : std::optional<QUuid>(chatMessages_.first().id);
    chatMessages_.prepend(std::move(fresh));
    // Here the cut falls on the newest end, as trimming the front would throw away the history
    // just fetched. The flag makes placeLine reopen instead of appending after a gap.
    if (chatMessages_.truncate(messageLimit) > 0)
        newerMessagesDropped_ = true;
    emit historyStateChanged();
}

// MARK: previews and search

void ChatSession::handleLinkPreview(const QJsonObject& event)
{
    ClientLinkPreview preview;
    preview.id = QUuid::createUuid();
    // Shown texts; an address longer than a body is no address anyone can use.
    const auto shown = [&](QLatin1StringView key) -> std::optional<QString> {
        std::optional<QString> text = json::text(event, key);
        return text ? std::optional<QString>(shownBody(*text)) : std::nullopt;
    };
    preview.url = json::text(event, "url"_L1).value_or(QString());
    if (isShortened(preview.url))
        return;
    preview.title = shown("title"_L1);
    preview.description = shown("description"_L1);
    preview.siteName = shown("siteName"_L1);
    preview.imageURL = shown("imageURL"_L1);
    preview.author = shown("author"_L1);

    std::optional<qsizetype> row;
    // The message number is the surest match; without one, or if it is not in the list, the last
    // line whose body contains the address is used.
    if (std::optional<qint64> number = chatEventMessageId(event))
        row = chatMessages_.lastIndexOfNumber(*number);
    if (row) {
        const QList<ClientLinkPreview>& previews = chatMessages_.at(*row).linkPreviews;
        if (previews.size() < maxPreviewsPerMessage && !isPreviewPresent(previews, preview.url))
            chatMessages_.update(*row, [&](ClientChatMessage& m) { m.linkPreviews.append(preview); });
        // Only a preview on the last line changes the height at the bottom, so one further up does
        // not scroll the view.
        if (*row == chatMessages_.size() - 1)
            bumpScroll();
        return;
    }
    row = chatMessages_.lastIndexWhereBodyContains(preview.url);
    if (!row || chatMessages_.at(*row).linkPreviews.size() >= maxPreviewsPerMessage)
        return;
    chatMessages_.update(*row, [&](ClientChatMessage& m) { m.linkPreviews.append(preview); });
    bumpScroll();
}

void ChatSession::handleSearchResults(const QJsonObject& event)
{
    std::optional<QJsonArray> results = json::array(event, "results"_L1);
    if (!results)
        return;
    const QString query = json::text(event, "query"_L1).value_or(QString());
    QList<ClientChatMessage> lines;
    ClientChatMessage header;
    header.id = QUuid::createUuid();
    header.timestamp = scheduler_->now();
    header.type = u"system"_s;
    // The header counts all results sent, even when fewer fit in the list.
    setBody(header, u"Search: \""_s + query + u"\" ("_s + QString::number(results->size()) + u" results)"_s);
    lines.append(header);
    // The list holds at most its limit: the header and the first results that fit; older lines make room.
    const qsizetype shownResults = std::min<qsizetype>(results->size(), messageLimit - 1);
    lines.reserve(shownResults + 1);
    for (qsizetype i = 0; i < shownResults; ++i) {
        const QJsonObject item = results->at(i).toObject();
        ClientChatMessage line;
        line.id = QUuid::createUuid();
        line.type = u"message"_s;
        line.username = json::text(item, "user"_L1).value_or(QString());
        setBody(line, json::text(item, "body"_L1).value_or(QString()));
        const std::optional<QString> stamp = json::text(item, "timestamp"_L1);
        line.timestamp = (stamp ? json::internetDateTime(*stamp) : std::nullopt).value_or(scheduler_->now());
        lines.append(std::move(line));
    }
    // Result lines carry no message number, so later edits, deletes and reactions do not reach
    // them, and they do not block the real message from being shown.
    chatMessages_.append(std::move(lines));
    bumpScroll();
    trimToLimit();
}

// MARK: conversation cache and opening burst

std::optional<QString> ChatSession::conversationKey() const
{
    if (viewingDMUser())
        return u'@' + viewingDMUser()->toLower();
    if (chatChannelName())
        return u'#' + chatChannelName()->toLower();
    return std::nullopt;
}

void ChatSession::stashConversation()
{
    // Lines still buffered belong to the conversation being left, so they are merged before the
    // copy is taken.
    flushOpeningBuffer();
    std::optional<QString> key = conversationKey();
    if (!key)
        return;
    // Only the tail is needed; copy at most the last few hundred lines, not the whole list.
    QList<ClientChatMessage> tail;
    qsizetype numbered = 0;
    qsizetype from = chatMessages_.size();
    // Walks back until enough numbered lines are found. Unnumbered lines in between are copied too
    // but do not use up the allowance.
    while (from > 0 && numbered < ConversationCache::messagesPerEntry) {
        --from;
        if (chatMessages_.at(from).dbMessageId)
            ++numbered;
    }
    tail.reserve(chatMessages_.size() - from);
    for (qsizetype i = from; i < chatMessages_.size(); ++i)
        tail.append(chatMessages_.at(i));
    conversationCache_.store(*key, tail);
}

void ChatSession::restoreConversation()
{
    std::optional<QString> key = conversationKey();
    // Cached lines are shown at once, and with no key or no cache entry the list is simply empty.
    // The buffer opened below then gathers what the board sends for this conversation.
    chatMessages_.replaceAll(key ? conversationCache_.recall(*key) : QList<ClientChatMessage>());
    bumpOpen();
    openingBuffer_ = QList<ClientChatMessage>();
    scheduleOpeningFlush(openingFirstWait);
}

void ChatSession::scheduleOpeningFlush(std::chrono::milliseconds delay)
{
    // At most one flush is pending; without the cancel the longer first wait would still fire in
    // the middle of a burst.
    openingFlushTask_.cancel();
    openingFlushTask_ = scheduler_->schedule(delay, this, [this] { flushOpeningBuffer(); });
}

// Merges the opening burst into the cached lines. With 5, 6, 7 shown and 6, 7, 8 arriving, the
// floor is 6, so 5 is kept, 6 and 7 are refreshed and 8 is added. With 20, 21 arriving there is no
// overlap, and the cached lines go, since messages may be missing between 7 and 20.
void ChatSession::flushOpeningBuffer()
{
    openingFlushTask_.cancel();
    openingFlushTask_ = {};
    if (!openingBuffer_)
        return;
    QList<ClientChatMessage> buffer = std::move(*openingBuffer_);
    // From here on placeLine treats new lines as live ones.
    openingBuffer_.reset();

    QList<ClientChatMessage> numbered;
    QList<ClientChatMessage> unnumbered;
    for (ClientChatMessage& line : buffer)
        (line.dbMessageId ? numbered : unnumbered).append(std::move(line));
    // With no numbers there is nothing to compare, so the cached lines stay and the burst goes
    // behind them.
    if (numbered.isEmpty()) {
        if (!unnumbered.isEmpty()) {
            chatMessages_.append(std::move(unnumbered));
            bumpScroll();
            trimToLimit();
        }
        return;
    }
    qint64 floor = *numbered.first().dbMessageId;
    // The whole burst is searched, so the floor does not depend on the lines arriving in order.
    for (const ClientChatMessage& line : numbered)
        floor = std::min(floor, *line.dbMessageId);

    // The first occurrence of a number wins.
    QHash<qint64, qsizetype> shownAt;
    shownAt.reserve(chatMessages_.numberedCount());
    for (qsizetype i = 0; i < chatMessages_.size(); ++i)
        if (const auto& number = chatMessages_.at(i).dbMessageId)
            if (!shownAt.contains(*number))
                shownAt.insert(*number, i);
    const bool overlaps = std::any_of(numbered.begin(), numbered.end(),
        [&](const ClientChatMessage& m) { return shownAt.contains(*m.dbMessageId); });

    QList<ClientChatMessage> merged;
    merged.reserve(chatMessages_.size() + buffer.size());
    // Shown lines at or above the floor are not copied here: they return through the burst, and
    // one the burst lacks is dropped. With 5, 6, 7 shown and 5, 7 arriving, 6 disappears.
    if (overlaps)
        for (qsizetype i = 0; i < chatMessages_.size(); ++i)
            if (const auto& number = chatMessages_.at(i).dbMessageId; number && *number < floor)
                merged.append(chatMessages_.at(i));
    for (ClientChatMessage& line : numbered) {
        auto shown = shownAt.constFind(*line.dbMessageId);
        if (shown == shownAt.constEnd()) {
            merged.append(std::move(line));
            continue;
        }
        // Copying the shown line keeps its id, reactions and previews; only the text and the
        // edited mark come from the burst.
        ClientChatMessage kept = chatMessages_.at(shown.value());
        kept.body = std::move(line.body);
        kept.wholeBody = line.wholeBody;
        kept.bodyShortened = line.bodyShortened;
        kept.edited = line.edited;
        merged.append(std::move(kept));
    }
    for (ClientChatMessage& line : unnumbered)
        merged.append(std::move(line));

    // Read before replaceAll, which discards the old list.
    const std::optional<QUuid> oldLast
        = chatMessages_.isEmpty() ? std::nullopt : std::optional<QUuid>(chatMessages_.last().id);
    const std::optional<QUuid> newLast
        = merged.isEmpty() ? std::nullopt : std::optional<QUuid>(merged.last().id);
    chatMessages_.replaceAll(std::move(merged));
    trimToLimit();
    // Ids compare equal when the burst ends on the line already shown last, because that line was
    // copied with its id. The view then stays where it is.
    if (oldLast != newLast)
        bumpOpen();
}

} // namespace tavren

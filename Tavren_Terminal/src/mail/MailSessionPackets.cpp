// The board's packets in the order they came.  A large JSON packet (a folder of many thousands of messages)
// is decoded on a pool thread, its list of messages read there too, so that the window keeps answering;
// every packet behind it waits in line, so events are still applied in the board's order.

#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isEmailListEvent(const QJsonObject& event)
{
    return json::text(event, "type"_L1) == u"emailList"_s;
}

} // namespace

QList<ClientEmail> MailSession::parseEmailList(const QJsonArray& items, const QDateTime& now)
{
    QList<ClientEmail> out;
    out.reserve(items.size());
    for (const QJsonObject& item : json::objects(items))
        if (std::optional<ClientEmail> email = ClientEmail::fromJson(item, now))
            out.append(std::move(*email));
    return out;
}

void MailSession::handlePacket(PacketClient::PacketType type, const QByteArray& payload)
{
    if (isDecodingPacket_ || !queuedPackets_.empty()) {
        queuedPackets_.push_back({ type, payload });
        return;
    }
    applyPacket(type, payload);
}

void MailSession::applyPacket(PacketClient::PacketType type, const QByteArray& payload)
{
    if (type == PacketClient::PacketType::binary) {
        handleBinaryPacket(payload);
        return;
    }
    if (payload.size() >= offThreadDecodeBytes) {
        decodeOffThread(payload);
        return;
    }
    std::optional<QJsonObject> event = json::parseObject(payload);
    if (!event) {
        Log::debug([] { return std::string("[MailSession] Invalid JSON in packet"); });
        return;
    }
    emit eventReceived(*event);
    handleEmailEvent(*event);
}

void MailSession::decodeOffThread(const QByteArray& payload)
{
    isDecodingPacket_ = true;
    QPointer<MailSession> self(this);
    const quint64 generation = packetGeneration_;
    const quint64 requestsBefore = folderRequests_;
    const QDateTime now = scheduler_->now();
    const std::function<void()> observer = onOffThreadDecode;
    QThreadPool::globalInstance()->start([self, payload, generation, requestsBefore, now, observer] {
        DecodedPacket decoded;
        decoded.event = json::parseObject(payload);
        if (decoded.event && isEmailListEvent(*decoded.event))
            if (std::optional<QJsonArray> items = json::array(*decoded.event, "emails"_L1))
                decoded.emails = parseEmailList(*items, now);
        if (observer)
            observer();
        decoded.folderRequestsBefore = requestsBefore;
        // Back on the main thread, where the session may be gone or connected anew by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, decoded = std::move(decoded)]() mutable {
                if (self && self->packetGeneration_ == generation)
                    self->finishDecodedPacket(std::move(decoded));
            },
            Qt::QueuedConnection);
    });
}

void MailSession::finishDecodedPacket(DecodedPacket decoded)
{
    isDecodingPacket_ = false;
    if (!decoded.event) {
        Log::debug([] { return std::string("[MailSession] Invalid JSON in packet"); });
    } else {
        emit eventReceived(*decoded.event);
        if (decoded.emails)
            applyDecodedList(*decoded.event, std::move(*decoded.emails), decoded.folderRequestsBefore);
        else
            handleEmailEvent(*decoded.event);
        // The decoded packet may hold 100,000 entries: it is freed where it was made.
        QThreadPool::globalInstance()->start([doomed = std::move(*decoded.event)]() mutable { doomed = {}; });
    }
    applyQueuedPackets();
}

// A listing that answers a folder the user has since left would show the old folder's messages under the
// new one's title, or add them to it: it is dropped; the answer for the shown folder is still to come.
void MailSession::applyDecodedList(
    const QJsonObject& event, QList<ClientEmail> emails, quint64 requestsBefore)
{
    const bool askedSince = folderRequests_ != requestsBefore;
    const QString folder = json::text(event, "folder"_L1).value_or(u"inbox"_s);
    if (askedSince && (folder != emailFolder_ || json::flag(event, "append"_L1).value_or(false))) {
        Log::debug([&] {
            return "[MailSession] Dropped a listing of " + folder.toStdString() + ", another folder is shown";
        });
        return;
    }
    handleEmailList(event, std::move(emails));
}

void MailSession::applyQueuedPackets()
{
    const quint64 generation = packetGeneration_;
    while (!isDecodingPacket_ && !queuedPackets_.empty() && generation == packetGeneration_) {
        QueuedPacket next = std::move(queuedPackets_.front());
        queuedPackets_.pop_front();
        applyPacket(next.type, next.payload);
    }
}

void MailSession::forgetQueuedPackets()
{
    ++packetGeneration_;
    isDecodingPacket_ = false;
    queuedPackets_.clear();
    setLoadingList(false);
}

} // namespace tavren

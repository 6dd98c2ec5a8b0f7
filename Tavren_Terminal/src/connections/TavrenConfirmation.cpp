#include "connections/TavrenConfirmation.h"

#include "connections/TelnetClient.h"
#include "platform/Scheduler.h"

#include "TavrenANSI/Log.h"

namespace tavren {

bool TavrenConfirmation::MarkerMatcher::feed(QByteArrayView bytes)
{
    // Only the tail of the previous pieces can begin a marker that this piece completes, so the search
    // window stays within the marker's length plus the piece.
    QByteArray window = tail_;
    window.append(bytes);
    if (window.contains(readyMarker))
        return true;
    const qsizetype keep = std::min<qsizetype>(window.size(), readyMarker.size() - 1);
    tail_ = window.right(keep);
    return false;
}

void TavrenConfirmation::check(const QString& host, quint16 port, bool usesTLS, QObject* context, Done done)
{
    check(host, port, usesTLS, context, std::move(done), Services {});
}

void TavrenConfirmation::check(
    const QString& host, quint16 port, bool usesTLS, QObject* context, Done done, const Services& services)
{
    auto* confirmation = new TavrenConfirmation(context, std::move(done));
    if (host.isEmpty() || port == 0) {
        QMetaObject::invokeMethod(
            confirmation, [confirmation] { confirmation->finish(false); }, Qt::QueuedConnection);
        return;
    }
    confirmation->start(host, port, usesTLS, services);
}

TavrenConfirmation::TavrenConfirmation(QObject* context, Done done)
    : context_(context)
    , hasContext_(context != nullptr)
    , done_(std::move(done))
{
}

TavrenConfirmation::~TavrenConfirmation() = default;

void TavrenConfirmation::start(const QString& host, quint16 port, bool usesTLS, const Services& services)
{
    client_ = std::make_unique<TelnetClient>();
    client_->isStatusOnly = true;
    if (services.certificateTrust)
        client_->setCertificateTrust(services.certificateTrust);
    // Every report of the client comes from its socket's signals, never from inside these calls, so the
    // client may be released from them with the confirmation.
    client_->onDataReceived = [this](const QByteArray& bytes) {
        if (matcher_.feed(bytes))
            finish(true);
    };
    client_->onConnectionFailed = [this] { finish(false); };
    client_->onConnectionLost = [this] { finish(false); };
    Scheduler& scheduler = services.scheduler ? *services.scheduler : Scheduler::system();
    // The handshake and the negotiation count against the same limit.
    scheduler.schedule(timeLimit, this, [this] { finish(false); });
    client_->connect(host, port, usesTLS, true);
}

void TavrenConfirmation::finish(bool confirmed)
{
    if (finished_)
        return;
    finished_ = true;
    if (client_) {
        client_->onDataReceived = nullptr;
        client_->onConnectionFailed = nullptr;
        client_->onConnectionLost = nullptr;
        client_->disconnect();
    }
    Log::debug(
        [&] { return std::string("[TavrenConfirmation] ") + (confirmed ? "confirmed" : "not confirmed"); });
    if (done_ && (!hasContext_ || context_))
        done_(confirmed);
    done_ = nullptr;
    deleteLater();
}

} // namespace tavren

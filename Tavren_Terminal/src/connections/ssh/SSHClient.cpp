#include "connections/ssh/SSHClient.h"

#include "connections/ssh/LibsshLibrary.h"
#include "connections/ssh/SSHKeyStore.h"
#include "connections/ssh/SSHSessionWorker.h"
#include "connections/ssh/SSHWorkerThreads.h"

#include "TavrenANSI/Log.h"
#include "platform/Scheduler.h"

#include <openssl/crypto.h>

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace tavren {

using namespace Qt::StringLiterals;

// The worker's way back to its client.  The client clears it when it goes, so a worker that outlives
// its client posts nothing; what was posted before is discarded by Qt with the client.
struct SSHClientLink {
    std::mutex mutex;
    SSHClient* client = nullptr;

    // Calls function(client) on the main thread, if the client is still there.
    template <typename Function> void post(Function function)
    {
        std::lock_guard lock(mutex);
        if (client)
            QMetaObject::invokeMethod(
                client, [target = client, function = std::move(function)] { function(target); },
                Qt::QueuedConnection);
    }
};

SSHClient::SSHClient(QObject* parent)
    : QObject(parent)
    , link_(std::make_shared<SSHClientLink>())
    , scheduler_(&Scheduler::system())
    , library_(&LibsshLibrary::shared)
{
    link_->client = this;
}

SSHClient::~SSHClient()
{
    {
        std::lock_guard lock(link_->mutex);
        link_->client = nullptr;
    }
    if (worker_)
        worker_->stop();
}

void SSHClient::setConnected(bool value)
{
    if (connected_ == value)
        return;
    connected_ = value;
    emit isConnectedChanged(value);
}

void SSHClient::connect(const QString& host, quint16 port, const QString& username, const QString& password)
{
    if (currentHost_ != host) {
        currentHost_ = host;
        emit hostChanged(host);
    }
    if (currentPort_ != port) {
        currentPort_ = port;
        emit portChanged(port);
    }
    endedCleanly_ = false;
    releaseAttempt();
    const quint64 attempt = ++generation_;

    ClientAuthDelegate auth(username, password, SSHKeyStore::loadLoginKey());
    HostKeyCheckDelegate hostCheck(host, port);
    const int columnsAtConnect = width_;
    const int rowsAtConnect = height_;
    Log::debug([&] {
        return "[SSHClient] connect() starting: " + host.toStdString() + ":" + std::to_string(port)
            + " user=" + username.toStdString();
    });

    SSHSessionWorker::Events events;
    auto toClient = link_;
    events.channelOpened = [toClient, attempt] {
        toClient->post([attempt](SSHClient* client) { client->channelOpened(attempt); });
    };
    events.connected
        = [toClient, attempt, columnsAtConnect, rowsAtConnect](std::optional<QString> firstTrusted) {
              toClient->post([attempt, firstTrusted, columnsAtConnect, rowsAtConnect](SSHClient* client) {
                  client->connectedStep(attempt, firstTrusted, columnsAtConnect, rowsAtConnect);
              });
          };
    events.data = [toClient, attempt](QByteArray bytes) {
        toClient->post(
            [attempt, bytes = std::move(bytes)](SSHClient* client) { client->dataArrived(attempt, bytes); });
    };
    events.failed = [toClient, attempt](SSHSessionWorker::Failure failure) {
        toClient->post([attempt, failure = std::move(failure)](SSHClient* client) {
            client->attemptFailed(attempt, failure.hostCheck, failure.auth, failure.authenticated,
                failure.connectFailure, failure.notice);
        });
    };
    events.closed = [toClient, attempt](bool cleanly) {
        toClient->post([attempt, cleanly](SSHClient* client) { client->handleClose(attempt, cleanly); });
    };
    events.outputTaken = [toClient, attempt] {
        toClient->post([attempt](SSHClient* client) { client->outputTaken(attempt); });
    };

    worker_ = std::make_shared<SSHSessionWorker>(
        SSHSessionWorker::Target { host, port, columnsAtConnect, rowsAtConnect }, std::move(auth),
        std::move(hostCheck), std::move(events), library_);
    // The thread keeps its worker alive and deletes itself when done, so neither outlives the other and
    // nothing here has to wait for it; only the application's end waits for it (SSHWorkerThreads).
    SSHWorkerThreads::waitWhenTheApplicationEnds();
    QThread* thread = QThread::create([running = worker_]() mutable {
        SSHWorkerThreads::Entry entry(running);
        running->run();
        running.reset();
        // OpenSSL's state for this thread goes now, while the thread still counts as running: left to
        // the thread's exit, it could be freed at the same time as the process's exit frees it all.
        OPENSSL_thread_stop();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void SSHClient::send(const QByteArray& bytes)
{
    if (sessionChannelOpen_ && worker_) {
        worker_->send(bytes);
        watchQueuedOutput();
    }
}

qint64 SSHClient::queuedOutputBytes() const
{
    return worker_ ? worker_->queuedOutput() : 0;
}

// While the server's window stays shut the worker waits in its write and reads nothing more, so the
// board's requests stop drawing answers; a server that never opens it again costs the connection.
void SSHClient::watchQueuedOutput()
{
    if (stallCheckPending_ || queuedOutputBytes() <= SSHSessionWorker::maximumQueuedOutput)
        return;
    stallCheckPending_ = true;
    const quint64 attempt = generation_;
    scheduler_->schedule(outputStallLimit, this, [this, attempt] {
        stallCheckPending_ = false;
        if (attempt != generation_ || queuedOutputBytes() <= SSHSessionWorker::maximumQueuedOutput)
            return;
        Log::debug("[SSHClient] the server took nothing we sent; closing");
        clearPending();
        handleClose(attempt, false);
    });
}

void SSHClient::resize(int columns, int rows)
{
    width_ = columns;
    height_ = rows;
    if (sessionChannelOpen_ && connected_ && worker_)
        worker_->resize(columns, rows);
}

void SSHClient::disconnect()
{
    endedCleanly_ = true;
    ++generation_;
    releaseAttempt();
    setConnected(false);
}

void SSHClient::releaseAttempt()
{
    clearPending();
    sessionChannelOpen_ = false;
    if (worker_)
        worker_->stop();
    worker_.reset();
}

QByteArray SSHClient::noticeBytes(const QString& text, int color)
{
    return "\r\n\x1b[" + QByteArray::number(color) + 'm' + text.toUtf8() + "\x1b[0m\r\n";
}

void SSHClient::writeNotice(const QString& text, int color)
{
    if (onDataReceived)
        onDataReceived(noticeBytes(text, color));
}

QList<SSHClient::Notice> SSHClient::failureNotices(
    const HostKeyCheckDelegate& hostCheck, const ClientAuthDelegate& auth, bool authenticated)
{
    if (hostCheck.changedKey) {
        const QString& key = *hostCheck.changedKey;
        return { { u"WARNING: "_s + hostCheck.host + u"'s host key has changed."_s, 91 },
            { u"It is now "_s + SSHKeyStore::keyTypeLabel(key) + u' ' + SSHKeyStore::fingerprint(key)
                    + u". Someone could be intercepting this connection, or the server was reinstalled. If "
                      u"you "
                      u"expected the change, forget the old key in Settings \u203a SSH \u203a Trusted Hosts "
                      u"and "
                      u"connect again."_s,
                33 } };
    }
    // Nothing to say about the login when it never began, or when it succeeded and a later step failed.
    if (!auth.attempted || authenticated)
        return {};
    QString text;
    // A password the server hung up on counts as refused; a hang-up before it reached the server does not.
    if (auth.closedDuringLogin && !auth.passwordOffered)
        text = u"The server closed the connection during login."_s;
    else if (auth.keyOffered && !auth.passwordOffered && auth.password().isEmpty())
        text = u"The server refused your SSH key. Add it to the server's ~/.ssh/authorized_keys (Settings "
               u"\u203a SSH "
               u"\u203a SSH Key), or save a password in the favorite."_s;
    else if (auth.keyOffered && !auth.passwordOffered)
        text = u"The server refused your SSH key and doesn't accept passwords."_s;
    else if (auth.passwordOffered)
        text = u"The server refused the username or password."_s;
    else if (auth.publicKeyOnly)
        text = u"This server only accepts SSH keys. Generate or import a key in Settings \u203a SSH, then "
               u"add it to "
               u"the server's ~/.ssh/authorized_keys."_s;
    else if (!auth.key() && auth.password().isEmpty())
        text = u"Nothing to log in with: generate or import an SSH key in Settings \u203a SSH, or save a "
               u"password in "
               u"the favorite."_s;
    else
        text = u"The server offered no login method Tavren Terminal supports."_s;
    return { { text, 33 } };
}

void SSHClient::channelOpened(quint64 attempt)
{
    if (attempt == generation_)
        sessionChannelOpen_ = true;
}

void SSHClient::connectedStep(
    quint64 attempt, const std::optional<QString>& firstTrusted, int columnsAtConnect, int rowsAtConnect)
{
    if (attempt != generation_)
        return;
    setConnected(true);
    Log::debug([&] {
        return "[SSHClient] Connected to " + currentHost_.toStdString() + ":" + std::to_string(currentPort_);
    });
    if (firstTrusted) {
        writeNotice(u"Trusted "_s + currentHost_ + u"'s "_s + SSHKeyStore::keyTypeLabel(*firstTrusted)
                + u" host key, "_s + SSHKeyStore::fingerprint(*firstTrusted) + u'.',
            90);
    }
    if ((width_ != columnsAtConnect || height_ != rowsAtConnect) && sessionChannelOpen_ && worker_)
        worker_->resize(width_, height_);
}

void SSHClient::dataArrived(quint64 attempt, const QByteArray& bytes)
{
    if (attempt != generation_)
        return;
    // Kept and handed on a chunk per turn: the owner's parsing of a flood must leave room for timers,
    // painting and input.  The worker counts these bytes as undelivered until then.
    pending_.append(bytes);
    if (!deliveryScheduled_)
        scheduleDelivery();
}

void SSHClient::scheduleDelivery()
{
    deliveryScheduled_ = true;
    const quint64 attempt = generation_;
    QMetaObject::invokeMethod(
        this, [this, attempt] { deliveryTurn(attempt); }, Qt::QueuedConnection);
}

void SSHClient::deliveryTurn(quint64 attempt)
{
    if (attempt != generation_)
        return;
    deliveryScheduled_ = false;
    const qsizetype size = std::min(pending_.size() - pendingOffset_, maxDeliverySize);
    if (size > 0) {
        const QByteArray chunk = pending_.mid(pendingOffset_, size);
        pendingOffset_ += size;
        if (pendingOffset_ == pending_.size()) {
            pending_.clear();
            pendingOffset_ = 0;
        }
        std::shared_ptr<SSHSessionWorker> current = worker_;
        if (onDataReceived)
            onDataReceived(chunk);
        if (current)
            current->delivered(chunk.size());
        if (attempt != generation_)
            return;
    }
    if (pendingOffset_ < pending_.size()) {
        scheduleDelivery();
    } else if (closeBehindPending_) {
        const bool cleanly = *closeBehindPending_;
        closeBehindPending_.reset();
        handleClose(attempt, cleanly);
    }
}

void SSHClient::clearPending()
{
    pending_.clear();
    pendingOffset_ = 0;
    deliveryScheduled_ = false;
    closeBehindPending_.reset();
}

void SSHClient::attemptFailed(quint64 attempt, const HostKeyCheckDelegate& hostCheck,
    const ClientAuthDelegate& auth, bool authenticated, std::optional<ConnectFailure::Kind> connectFailure,
    const std::optional<QString>& sentence)
{
    if (attempt != generation_)
        return;
    ++generation_;
    setConnected(false);
    releaseAttempt();
    // A server that was never reached: the terminal says why, as it does for a refused login.
    if (connectFailure)
        writeNotice(ConnectFailure::text(*connectFailure, currentHost_, currentPort_), 91);
    if (sentence)
        writeNotice(*sentence, 91);
    for (const Notice& notice : failureNotices(hostCheck, auth, authenticated))
        writeNotice(notice.text, notice.color);
    if (onConnectionFailed)
        onConnectionFailed();
}

// Posted after the worker's queue ran empty; bytes sent since then may fill it again, so the owner looks at
// the count.
void SSHClient::outputTaken(quint64 attempt)
{
    if (attempt == generation_ && queuedOutputBytes() == 0 && onOutputTaken)
        onOutputTaken();
}

void SSHClient::handleClose(quint64 attempt, bool cleanly)
{
    if (attempt != generation_ || !connected_)
        return;
    if (pendingOffset_ < pending_.size()) {
        // What arrived before the end is handed on first.
        closeBehindPending_ = cleanly;
        return;
    }
    ++generation_;
    // Set before the change is announced, so that whoever hears of it can tell an end from a loss.
    endedCleanly_ = cleanly;
    setConnected(false);
    releaseAttempt();
    if (!cleanly && onConnectionLost)
        onConnectionLost();
}

} // namespace tavren

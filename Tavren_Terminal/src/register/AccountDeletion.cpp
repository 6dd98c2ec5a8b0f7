/*
 * Deletes an account on a board as a chain of timed polls: connect, send the request, wait for the
 * answer, report. Each wait step reschedules itself through the scheduler until the session's
 * state changes or a time limit passes, so nothing blocks. Every outcome goes through finish,
 * which disconnects the session, emits the result and disposes of the object.
 */
#include "register/AccountDeletion.h"

#include "TavrenANSI/Log.h"
#include "connections/KeychainHelper.h"
#include "platform/Scheduler.h"
#include "register/RegisterForm.h"
#include "register/RegisterSession.h"

namespace tavren {

namespace {

bool isConnectablePort(qint64 port)
{
    return port >= 1 && port <= 65535;
}

} // namespace

// The object is created without a parent and frees itself after finished is emitted, so callers
// must not delete it or use the pointer later.
AccountDeletion* AccountDeletion::start(
    Request request, Scheduler& scheduler, std::unique_ptr<RegisterSession> session)
{
    auto* deletion = new AccountDeletion(std::move(request), scheduler, std::move(session));
    deletion->run();
    return deletion;
}

// The board is read from request_, as the request parameter has been moved from by then. The
// scheduler is held by reference and must outlive this object.
AccountDeletion::AccountDeletion(
    Request request, Scheduler& scheduler, std::unique_ptr<RegisterSession> session)
    : request_(std::move(request))
    , scheduler_(scheduler)
    , session_(session ? std::move(session) : std::make_unique<RegisterSession>(request_.board, &scheduler))
{
}

void AccountDeletion::run()
{
    Log::debug([&] {
        return "[DeleteAccount] deleting " + request_.username.toStdString() + " on "
            + request_.board.host.toStdString();
    });
    // Set once and never reset, so answerLimit also counts from here, including the time spent
    // connecting.
    startedAt_ = scheduler_.now();
    session_->connect();
    waitForConnection();
}

std::chrono::milliseconds AccountDeletion::elapsed() const
{
    return std::chrono::milliseconds(startedAt_.msecsTo(scheduler_.now()));
}

void AccountDeletion::waitForConnection()
{
    if (!session_->isConnected() && !session_->connectionError() && elapsed() < connectLimit) {
        scheduler_.schedule(pollInterval, this, [this] { waitForConnection(); });
        return;
    }
    // Reached on a connection error or at the time limit; only the first has a text of its own, so
    // the limit falls back to unreachableText.
    if (!session_->isConnected()) {
        finish(session_->connectionError().value_or(QString::fromLatin1(unreachableText)), false);
        return;
    }
    requestDeletion();
}

void AccountDeletion::requestDeletion()
{
    session_->deleteAccount(request_.username, request_.password);
    waitForAnswer();
}

void AccountDeletion::waitForAnswer()
{
    if (session_->isDeleting() && elapsed() < answerLimit) {
        scheduler_.schedule(pollInterval, this, [this] { waitForAnswer(); });
        return;
    }
    // A confirmed deletion is checked first, so it counts as success even if the limit has passed
    // or an error is also set.
    if (session_->deletedUsername()) {
        // The stored login goes before either signal, so listeners run after the removal was
        // requested.
        forgetStoredLogin();
        emit deleted();
        finish(deletedMessage(request_.username, request_.board.name), true);
        return;
    }
    finish(session_->lastError().value_or(QString::fromLatin1(noAnswerText)), false);
}

void AccountDeletion::forgetStoredLogin() const
{
    // The port is checked as a 64-bit number before it is narrowed to int; a stored port of 0 or
    // 70000 leaves the keychain untouched.
    if (!request_.storedLogin || !isConnectablePort(request_.storedLogin->port))
        return;
    const StoredLogin& login = *request_.storedLogin;
    KeychainHelper::deleteCredential(login.host, int(login.port), login.usesTLS, login.username);
}

void AccountDeletion::finish(const QString& message, bool deleted)
{
    finished_ = true;
    session_->disconnect();
    Log::debug([&] { return "[DeleteAccount] " + message.toStdString(); });
    emit finished(message, deleted);
    // Deletion waits for the event loop because the callers up the stack, and slots of finished,
    // may still be using this object.
    deleteLater();
}

// MARK: texts

QString AccountDeletion::confirmationTitle()
{
    return QStringLiteral("Delete your account?");
}

QString AccountDeletion::confirmationMessage(const QString& username, const QString& boardName)
{
    return QStringLiteral("This permanently deletes the account %1 on %2: its mail, settings and personal "
                          "details. Posts in forums and chat rooms stay. It can't be undone.")
        .arg(RegisterForm::titleName(username), RegisterForm::titleName(boardName));
}

QString AccountDeletion::resultTitle()
{
    return QStringLiteral("Delete Account");
}

QString AccountDeletion::deletedMessage(const QString& username, const QString& boardName)
{
    // Both values go into one arg call, which replaces them in a single pass; chained calls would
    // expand a "%2" inside the username.
    return QStringLiteral("The account %1 on %2 has been deleted.").arg(username, boardName);
}

bool AccountDeletion::canStart(bool working, const QString& username, const QString& password)
{
    return !working && !username.isEmpty() && !password.isEmpty();
}

} // namespace tavren

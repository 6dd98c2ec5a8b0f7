#pragma once

#include "register/RegisterBoard.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tavren {

class RegisterSession;
class Scheduler;

// One deletion of a board account, from the connection to the outcome: a registration session of its own,
// a look at it every 0.2 s until it speaks packets (15 s at most), the request, and a look every 0.2 s until
// the board answers (30 s at most, counted from the same start).  It owns itself and ends itself, so it runs
// to its end when the editor that started it has closed; the stored login of a deleted account is removed
// here for that reason.  Main thread only; its waits run on the scheduler it is given.
class AccountDeletion : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval { 200 };
    static constexpr std::chrono::milliseconds connectLimit { 15000 };
    static constexpr std::chrono::milliseconds answerLimit { 30000 };

    static constexpr const char* unreachableText = "Couldn't reach the board. Try again later.";
    static constexpr const char* noAnswerText = "The board didn't answer. Try again later.";

    // The saved login the favourite holds: where it is kept, not what the form shows.
    struct StoredLogin {
        QString host;
        qint64 port = 0;
        bool usesTLS = false;
        QString username;
    };

    struct Request {
        RegisterBoard board;
        QString username; // as the user typed it; the texts name it, not the board's echo
        QString password;
        std::optional<StoredLogin> storedLogin;
    };

    // Starts a deletion that ends itself.  `scheduler` must outlive it.  `session` replaces the one made for
    // the board (tests hand in one whose connection they control).
    static AccountDeletion* start(
        Request request, Scheduler& scheduler, std::unique_ptr<RegisterSession> session = nullptr);

    RegisterSession& session() { return *session_; }
    bool isFinished() const { return finished_; }

    // The texts of the button's alerts.
    static QString confirmationTitle();
    static QString confirmationMessage(const QString& username, const QString& boardName);
    static QString resultTitle();
    static QString deletedMessage(const QString& username, const QString& boardName);
    // The button may start a deletion: none running, and a name and a password to send.
    static bool canStart(bool working, const QString& username, const QString& password);

signals:
    // The board confirmed the deletion; the stored login is gone.  Emitted before `finished`.
    void deleted();
    // The outcome as the user reads it; the deletion ends itself right after.
    void finished(const QString& message, bool deleted);

private:
    AccountDeletion(Request request, Scheduler& scheduler, std::unique_ptr<RegisterSession> session);

    void run();
    void waitForConnection();
    void requestDeletion();
    void waitForAnswer();
    void finish(const QString& message, bool deleted);
    std::chrono::milliseconds elapsed() const;
    void forgetStoredLogin() const;

    Request request_;
    Scheduler& scheduler_;
    std::unique_ptr<RegisterSession> session_;
    QDateTime startedAt_;
    bool finished_ = false;
};

} // namespace tavren

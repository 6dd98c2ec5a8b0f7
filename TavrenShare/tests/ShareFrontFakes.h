/*
 * Gives a ShareModel a set of services that touch no network. Calls for an exchange or an upload
 * are put in lists with their completions, and nothing is called back until the test does it.
 * Boards go through a real settings file in a temporary directory, while passwords stay in memory.
 */
#pragma once

// A share model over a suite file of its own, with exchanges and uploads held for the caller to answer:
// shared by the share sheet's tests and the gallery.

#include "share/ShareModel.h"

#include "platform/Defaults.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <ostream>

// Readable strings in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tavren::test {

// The number fills the first eight digits of the id, so 7 gives
// 00000007-1111-1111-1111-111111111111; boards need different numbers to have different ids.
inline ShareBoard shareBoard(const QString& name, int number)
{
    return ShareBoard {
        QUuid(QStringLiteral("{%1-1111-1111-1111-111111111111}").arg(number, 8, 10, QChar('0'))), name,
        QStringLiteral("127.0.0.1"), 2323, false, QStringLiteral("alice")
    };
}

// Text that does not parse gives an empty object, not an error.
inline QJsonObject jsonObject(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// The service functions capture this object's address, so it must outlive the model that uses them
// and must not be moved.
class FakeShareServices {
public:
    struct PendingExchange {
        ShareBoard board;
        QJsonObject request;
        ShareClient::Completion completion;
    };
    struct PendingUpload {
        QString file;
        QString path;
        ShareUpload::Completion completion;
    };

    FakeShareServices()
        : suite_(std::make_unique<Defaults>(dir_.filePath(QStringLiteral("suite.conf"))))
    {
    }

    void publish(const QList<ShareBoard>& boards)
    {
        suite_->setValue(ShareBoard::listKey, ShareBoard::encode(boards));
    }
    // Keyed by board name, not id: boards of the same name share a password.
    void savePassword(const QString& boardName) { passwords_.insert(boardName, QStringLiteral("pw")); }

    ShareModel::Services services(const QString& temporaryDirectory)
    {
        ShareModel::Services services;
        services.suite = suite_.get();
        services.savedPassword = [this](const ShareBoard& board) -> std::optional<QString> {
            if (passwords_.contains(board.name))
                return passwords_.value(board.name);
            return std::nullopt;
        };
        services.exchange = [this](const ShareBoard& board, const QString&, const QJsonObject& request,
                                ShareClient::Completion completion) {
            exchanges.append({ board, request, std::move(completion) });
        };
        services.upload = [this](const QString& file, const QString& path, const ShareBoard&, qint64,
                              ShareUpload::Completion completion) {
            uploads.append({ file, path, std::move(completion) });
        };
        services.temporaryDirectory = temporaryDirectory;
        return services;
    }

    // Answers the oldest held exchange.
    void answer(const QJsonObject& reply)
    {
        // Taken off the list before the completion runs, so that the completion can start another
        // exchange. At least one must be held.
        PendingExchange exchange = exchanges.takeFirst();
        exchange.completion(ShareOutcome::of(reply));
    }
    void fail(ShareFailure failure)
    {
        PendingExchange exchange = exchanges.takeFirst();
        exchange.completion(ShareOutcome::of(std::move(failure)));
    }

    Defaults& suite() { return *suite_; }

    // Public so that tests can inspect requests and finish uploads through the stored completions.
    QList<PendingExchange> exchanges;
    QList<PendingUpload> uploads;

private:
    // Declared before suite_, whose file path is built from it; the file's folder also goes last.
    QTemporaryDir dir_;
    std::unique_ptr<Defaults> suite_;
    QHash<QString, QString> passwords_;
};

} // namespace tavren::test

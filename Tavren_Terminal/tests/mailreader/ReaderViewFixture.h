#pragma once

#include "MailSessionFixture.h"

#include "mail/ui/EmailHTMLView.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>

#include <unistd.h>

namespace tavren::test {

// A mail session on the scripted transport, with the web engine ready to run offscreen.
class ReaderViewTest : public MailSessionTest {
protected:
    static void SetUpTestSuite()
    {
        // Chromium refuses its sandbox under root; the view turns it off there by itself, and so must a test
        // that starts the engine first.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // Waits until the view's latest load has finished.
    static bool waitForLoad(MailHTMLView& view, int loads)
    {
        return waitFor([&] { return view.loadCount() >= loads && view.isLoaded(); });
    }
};

// An HTTP server on 127.0.0.1 that notes the path of every request it gets and answers each with 404: what a
// sender's server would learn from a message that fetched its content.
class RecordingHttpServer : public QObject {
public:
    RecordingHttpServer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_[socket] += socket->readAll();
                    const QByteArray& request = buffer_[socket];
                    if (!request.contains("\r\n\r\n"))
                        return;
                    paths.append(QString::fromLatin1(request.split(' ').value(1)));
                    buffer_.remove(socket);
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(server_.serverPort());
    }
    bool isListening() const { return server_.isListening(); }

    QStringList paths;

private:
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffer_;
};

inline ClientEmailDetail readerMessage(qint64 id, const QString& subject = QStringLiteral("Hello"))
{
    ClientEmailDetail email;
    email.id = id;
    email.fromUsername = QStringLiteral("bob");
    email.toUsername = QStringLiteral("alice");
    email.subject = subject;
    email.body = QStringLiteral("Body of ") + QString::number(id);
    email.date = QDateTime(QDate(2026, 5, 6), QTime(7, 8), Qt::UTC);
    return email;
}

inline ClientEmailAttachment readerAttachment(
    const QString& filename, const QString& mimeType, std::optional<QString> url = std::nullopt)
{
    ClientEmailAttachment attachment;
    attachment.filename = filename;
    attachment.mimeType = mimeType;
    if (url)
        attachment.url = QUrl(*url);
    return attachment;
}

} // namespace tavren::test

// The upload answer path against Python's http.server: "/share", the board's "uploadReady" with a loopback
// address, and the POST that reaches the address with the board's host in place of "localhost".

#include "ChatSessionFixture.h"

#include "DebianPython.h"
#include "EndsWithTest.h"
#include "transfers/FileTransferManager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

using namespace tavren;
using namespace tavren::test;

namespace {

// Answers every POST with 200 and writes its path, X-Filename, Content-Type and body to a file; prints its
// port first; ends by itself after a minute.
const char* uploadServer = R"(
import http.server, json, os, sys, threading
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(sys.argv[1] + ".part", "w") as f:
            json.dump({"path": self.path, "filename": self.headers.get("X-Filename"),
                       "type": self.headers.get("Content-Type"), "body": body.decode()}, f)
        os.rename(sys.argv[1] + ".part", sys.argv[1])
        self.send_response(200)
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(60, server.shutdown).start()
server.serve_forever()
)";

bool waitForPeer(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > 20000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

TEST_F(ChatSessionTest, ASharedFileIsPostedToTheAddressTheBoardGave)
{
    QProcess server;
    const QString record = dir.filePath("upload.json");
    tavren::endsWithTest(server);
    server.start(tavren::debianPython(), { "-c", uploadServer, record });
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(waitForPeer([&] { return server.canReadLine(); }));
    const QByteArray port = server.readLine().trimmed();

    makeSession(boardFavorite("127.0.0.1")); // uploads through its own transfer manager
    enterPacketMode();
    QFile file(dir.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("shared text");
    file.close();

    session->requestChatUpload(QUrl::fromLocalFile(file.fileName()));
    EXPECT_EQ(transport->sentRequests(), QStringList({ "/share" }));
    event({ { "type", "uploadReady" },
        { "url", "http://localhost:" + QString::fromLatin1(port) + "/upload/9?token=T" } });
    ASSERT_TRUE(waitForPeer([&] { return QFile::exists(record); })); // written whole, then renamed
    waitForPeer([&] { return !session->fileTransferManager().hasActiveTransfers(); });
    ASSERT_EQ(session->fileTransferManager().transfers().size(), 1); // listed like every transfer
    QFile got(record);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QJsonObject upload = QJsonDocument::fromJson(got.readAll()).object();
    EXPECT_EQ(upload.value("path").toString(), "/upload/9?token=T");
    EXPECT_EQ(upload.value("filename").toString(), "notes.txt");
    EXPECT_EQ(upload.value("type").toString(), "text/plain");
    EXPECT_EQ(upload.value("body").toString(), "shared text");
    server.kill();
    server.waitForFinished();
}

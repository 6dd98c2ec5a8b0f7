#pragma once

#include "TestCertificates.h"

#include "connections/CertificateTrust.h"
#include "platform/SharedSuite.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include "transfers/BoardAddressCheck.h"
#include "transfers/FileChooser.h"
#include "transfers/TransferClock.h"

#include <chrono>
#include <map>
#include <optional>

#include <functional>
#include <memory>

namespace tavren::test {

// Points HOME, TMPDIR and the XDG folders at a fresh folder for the whole test program, before anything reads
// a path, so that downloads land in a private Downloads folder and no test touches the user's settings.
struct PrivateHome {
    PrivateHome();
    QString downloads() const { return dir.path() + QStringLiteral("/Downloads"); }
    QString temp() const { return dir.path() + QStringLiteral("/tmp"); }
    QTemporaryDir dir;
};

const PrivateHome& privateHome();

// Runs the event loop until the condition holds or a minute has passed; true when it holds.  The
// condition is looked at every few milliseconds and after every event.  The bound only catches a peer
// that is gone: on a loaded machine a live one can take many seconds.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60'000);

// Certificates made once per program: a test CA, two self-signed board certificates for the loopback names
// and a leaf the CA signed for them.
struct TestTls {
    CertificateFiles ca, board, reinstalled, signedLeaf;
};
const TestTls* testTls();

// A `CertificateTrust` over a settings file of its own that trusts only the test CA.
struct TrustFixture {
    TrustFixture();
    QTemporaryDir dir;
    std::unique_ptr<SharedSuite> suite;
    std::unique_ptr<CertificateTrust> trust;
};

// The refusal sentences, after the host.
inline const QString pinDiffersText = QStringLiteral(
    " sent a different certificate from the one it used before. Tavren Terminal refused it. "
    "If the board was reinstalled, forget the old certificate in Settings › Board Certificates.");
inline const QString notTrustedText = QStringLiteral(" sent a certificate that isn't trusted.");

// Names of the files in a folder, sorted.
QStringList filesIn(const QString& folder);
// Empties the private Downloads folder and removes what transfers leave in the temporary folder.
void emptyPrivateFolders();
// What transfers made in the temporary folder ("tavren-…", "zmodem-upload-…") and left there.
QStringList ourTemporaryFiles();
QByteArray sha256Hex(const QByteArray& bytes);
QByteArray fileSha256Hex(const QString& path);
QByteArray randomBytes(qsizetype size, quint32 seed);
// The permission bits of a file (-1 when it can't be looked at).
int modeOf(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// The board's HTTP end (board_http_server.py, Python's http.server), plain or over TLS.  Each request it
// handled arrives as a JSON object in `events`.
class BoardHttpServer {
public:
    BoardHttpServer() = default;
    BoardHttpServer(const BoardHttpServer&) = delete;
    BoardHttpServer& operator=(const BoardHttpServer&) = delete;
    ~BoardHttpServer();

    bool start(const QString& servedFolder, const CertificateFiles* tls = nullptr);
    quint16 port() const { return port_; }
    QString url(const QString& host, const QString& path) const;
    QList<QJsonObject> events();
    QList<QJsonObject> events(const QString& method);
    QString output() const { return QString::fromUtf8(stderr_); }

private:
    void readLines();
    QProcess process_;
    quint16 port_ = 0;
    QByteArray buffer_;
    QByteArray stderr_;
    QList<QJsonObject> events_;
    bool tls_ = false;
};

// `openssl s_server -HTTP`: serves the files of a folder over TLS with one certificate, on a port picked by
// the kernel or a given one (to present another certificate where the first was).  Each file holds its
// whole response (see `serve`): with -WWW the server sends no length and waits for a close_notify that Qt
// never answers, so the reply would not end.
class WwwServer {
public:
    WwwServer() = default;
    WwwServer(const WwwServer&) = delete;
    WwwServer& operator=(const WwwServer&) = delete;
    ~WwwServer() { stop(); }
    bool start(const QString& folder, const CertificateFiles& files, quint16 port = 0);
    void stop();
    quint16 port() const { return port_; }
    QString output() const { return QString::fromUtf8(output_); }
    // Writes the file as a complete 200 response with a Content-Length.
    static bool serve(const QString& folder, const QString& name, const QByteArray& body);

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QByteArray output_;
};

// A chooser that answers at once with the path it was given (nothing: cancelled) and remembers the title.
class ScriptedChooser : public FileChooser {
public:
    void chooseFile(const QString& title, std::function<void(std::optional<QString>)> done) override
    {
        titles.append(title);
        done(answer);
    }
    std::optional<QString> answer;
    QStringList titles;
};

// A look-up of host addresses that answers from its table, as a name server a board controls would; names
// not in it are not found.  With `hold`, answers wait until `release` gives them.
class ScriptedLookup {
public:
    BoardAddressCheck::Lookup lookup();
    void release();
    std::map<QString, QList<QHostAddress>> answers;
    bool hold = false;
    QStringList asked;

private:
    QList<std::pair<QString, BoardAddressCheck::Done>> held_;
};

// The names of this computer that /etc/hosts maps to loopback addresses only (its host name, "ip6-localhost",
// "localhost.localdomain", when listed): the system's own look-up answers them without asking a name server.
QStringList loopbackNamesOfThisComputer();

// The transfers' clock on a scheduler the test steps: its steady time is the scheduler's, counted from
// 1000 s, so that the rates and the timers move together and only when the test says so.
TransferClock manualClock(ManualScheduler& scheduler);
// Seconds, as the scheduler counts them.
std::chrono::milliseconds inMilliseconds(double seconds);

} // namespace tavren::test

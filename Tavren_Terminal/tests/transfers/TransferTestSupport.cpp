/*
 * Gives the transfer tests a private home, certificates, HTTP and TLS servers, and scripted clocks
 * and look-ups. The environment is redirected during static initialisation, so test bodies and the
 * child processes they start inherit it. The servers are child processes whose port is read from
 * their output, and a start succeeds only once that port is known. Waiting goes through waitFor,
 * which keeps turning the event loop so that process output and timers still arrive while a test
 * blocks.
 */
#include "TransferTestSupport.h"
#include "EndsWithTest.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <random>

#include <sys/stat.h>

namespace tavren::test {

// The member dir is constructed before this body runs, so its path can be used here. The XDG
// variables are set as well as HOME because values inherited from the user's session would
// otherwise win over the new home.
PrivateHome::PrivateHome()
{
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/.cache")).toUtf8());
    // The folder is made here because programs that put temporary files in TMPDIR expect it to
    // exist.
    QDir().mkpath(temp());
    qputenv("TMPDIR", temp().toUtf8());
}

namespace {
const PrivateHome home;
} // namespace

const PrivateHome& privateHome()
{
    return home;
}

// The condition is tested before the deadline, so one that already holds returns true without
// turning the loop, and one that comes true during the last turn still counts.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // A nested loop delivers process output and timers. The single shot ends it after about 5
        // ms, so the condition is polled again even when nothing happens.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The set is made on the first call and kept for the whole program. A failure is kept too: if one
// certificate can't be made, later calls also return null, so callers must check. Nothing is
// deleted, so the pointer stays valid to the end.
const TestTls* testTls()
{
    static TestCertificates* certificates = new TestCertificates;
    static const TestTls* made = []() -> const TestTls* {
        const QStringList loopback { QStringLiteral("localhost"), QStringLiteral("127.0.0.1") };
        auto ca = certificates->authority();
        auto board = certificates->selfSignedLeaf(QStringLiteral("board"), loopback);
        auto reinstalled = certificates->selfSignedLeaf(QStringLiteral("reinstalled"), loopback);
        auto leaf = certificates->signedLeaf(QStringLiteral("public"), loopback);
        if (!ca || !board || !reinstalled || !leaf)
            return nullptr;
        return new TestTls { *ca, *board, *reinstalled, *leaf };
    }();
    return made;
}

// The suite needs the path of dir and the trust needs the suite, so the order in which the header
// declares these members matters. Without test certificates the trust anchors are left as they
// were.
TrustFixture::TrustFixture()
    : suite(std::make_unique<SharedSuite>(dir.filePath(QStringLiteral("group.com.tavren.terminal.conf"))))
    , trust(std::make_unique<CertificateTrust>(*suite))
{
    if (const TestTls* tls = testTls())
        trust->setTrustAnchors(QList<QSslCertificate> { tls->ca.load() });
}

// Folders and hidden entries are listed too, so a leftover of either kind shows up in a
// comparison. A folder that doesn't exist gives an empty list, just like an empty one.
QStringList filesIn(const QString& folder)
{
    QStringList names
        = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

void emptyPrivateFolders()
{
    // Downloads is removed whole and made again, which also drops nested and hidden entries. It
    // has to exist afterwards because tests write files straight into it.
    QDir(privateHome().downloads()).removeRecursively();
    QDir().mkpath(privateHome().downloads());
    for (const QString& name : ourTemporaryFiles())
        QDir(privateHome().temp() + u'/' + name).removeRecursively()
            || QFile::remove(privateHome().temp() + u'/' + name);
}

QStringList ourTemporaryFiles()
{
    // QDir::System adds sockets, pipes and broken links, which the other filters would pass over.
    QStringList names
        = QDir(privateHome().temp())
              .entryList({ QStringLiteral("tavren-*"), QStringLiteral("zmodem-upload-*") },
                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file that can't be opened gives an empty array, while an empty file gives 64 hex digits, so a
// missing download can't match an expected hash.
QByteArray fileSha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// The standard fixes the output sequence of mt19937, so a seed gives the same bytes on every run.
// Each byte is the low 8 bits of one draw.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

int modeOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100644 becomes 0644.
    return static_cast<int>(info.st_mode & 07777);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The child first gets its input closed and two seconds to finish, and is killed only if it still
// runs. The second wait lets it be reaped before QProcess is destroyed.
BoardHttpServer::~BoardHttpServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

bool BoardHttpServer::start(const QString& servedFolder, const CertificateFiles* tls)
{
    QStringList arguments { QStringLiteral(
                                TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/transfers/board_http_server.py"),
        QStringLiteral("--dir"), servedFolder };
    if (tls)
        arguments << QStringLiteral("--cert") << tls->certificate << QStringLiteral("--key") << tls->key;
    tls_ = tls != nullptr;
    // Connected before the process starts, so that its first line, which may be the port, is not
    // missed.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QObject::connect(
        &process_, &QProcess::readyReadStandardError, [this] { stderr_ += process_.readAllStandardError(); });
    tavren::endsWithTest(process_);
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_.waitForStarted(10'000))
        return false;
    // The wait also ends when the process exits, so a script that fails at once doesn't cost the
    // full minute. The last test tells the two outcomes apart.
    return waitFor([&] { return port_ != 0 || process_.state() == QProcess::NotRunning; }) && port_ != 0;
}

// Only complete lines are taken; a partial one stays in buffer_ for the next read. After "PORT
// 8123\n{"me" the port is 8123 and "{"me" remains. A line that isn't a JSON object is recorded as
// an empty object.
void BoardHttpServer::readLines()
{
    buffer_ += process_.readAllStandardOutput();
    for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.startsWith("PORT "))
            port_ = static_cast<quint16>(line.mid(5).toUInt());
        else
            events_.append(QJsonDocument::fromJson(line).object());
    }
}

QString BoardHttpServer::url(const QString& host, const QString& path) const
{
    return QStringLiteral("%1://%2:%3%4").arg(tls_ ? "https" : "http", host).arg(port_).arg(path);
}

QList<QJsonObject> BoardHttpServer::events()
{
    // Picks up output that QProcess already holds but that hasn't been split into lines yet.
    readLines();
    return events_;
}

QList<QJsonObject> BoardHttpServer::events(const QString& method)
{
    QList<QJsonObject> matching;
    for (const QJsonObject& event : events()) {
        if (event.value(QStringLiteral("method")).toString() == method)
            matching.append(event);
    }
    return matching;
}

bool WwwServer::start(const QString& folder, const CertificateFiles& files, quint16 port)
{
    // Stopping sets port_ back to 0. The wait below depends on that, since a port left from an
    // earlier run would end it at once.
    stop();
    output_.clear();
    process_ = std::make_unique<QProcess>();
    // Merged so that error messages land in output_ together with the ACCEPT line.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // With -HTTP, s_server looks up requested files relative to its working directory.
    process_->setWorkingDirectory(folder);
    tavren::endsWithTest(*process_);
    process_->start(QStringLiteral("openssl"),
        { QStringLiteral("s_server"), QStringLiteral("-accept"),
            QStringLiteral("127.0.0.1:") + QString::number(port), QStringLiteral("-cert"), files.certificate,
            QStringLiteral("-key"), files.key, QStringLiteral("-HTTP") });
    if (!process_->waitForStarted(10'000))
        return false;
    static const QRegularExpression picked(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression chosen(QStringLiteral("^ACCEPT$"), QRegularExpression::MultilineOption);
    const bool up = waitFor([&] {
        output_ += process_->readAll();
        if (port == 0) {
            const QRegularExpressionMatch match = picked.match(QString::fromUtf8(output_));
            if (match.hasMatch())
                port_ = static_cast<quint16>(match.captured(1).toUInt());
        } else if (chosen.match(QString::fromUtf8(output_)).hasMatch()) {
            port_ = port;
        }
        return port_ != 0 || process_->state() == QProcess::NotRunning;
    });
    return up && port_ != 0;
}

bool WwwServer::serve(const QString& folder, const QString& name, const QByteArray& body)
{
    // The length counts the body alone: for "abc" it is 3, whatever the size of the head.
    const QByteArray head = "HTTP/1.0 200 ok\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    return writeFile(QDir(folder).filePath(name), head + body);
}

void WwwServer::stop()
{
    if (process_) {
        process_->kill();
        // Waiting for the exit frees the port, so that a following start can listen on the same
        // one.
        process_->waitForFinished(5000);
        process_.reset();
    }
    port_ = 0;
}

// The clock keeps a reference and a pointer to the scheduler, which must therefore outlive it.
// After 2500 ms on the scheduler it reads 1002.5 s.
TransferClock manualClock(ManualScheduler& scheduler)
{
    return {
        [&scheduler] { return 1000.0 + static_cast<double>(scheduler.elapsed().count()) / 1000.0; },
        &scheduler,
    };
}

std::chrono::milliseconds inMilliseconds(double seconds)
{
    // Rounds to the nearest instead of cutting off: 0.0016 s becomes 2 ms, not 1.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// The returned function uses this object, which must outlive it. Unless hold is set, done runs
// before the look-up call returns.
BoardAddressCheck::Lookup ScriptedLookup::lookup()
{
    return [this](const QString& host, QObject*, BoardAddressCheck::Done done) {
        asked << host;
        if (hold) {
            held_.append({ host, std::move(done) });
            return;
        }
        const auto found = answers.find(host);
        done(found == answers.end() ? QList<QHostAddress>() : found->second);
    };
}

void ScriptedLookup::release()
{
    hold = false;
    // The list is emptied before the callbacks run, so one that starts another look-up can't
    // change what is being iterated. Answers come from the table as it stands now, not as it was
    // when asked.
    for (const auto& [host, done] : std::exchange(held_, {})) {
        const auto found = answers.find(host);
        done(found == answers.end() ? QList<QHostAddress>() : found->second);
    }
}

QStringList loopbackNamesOfThisComputer()
{
    QFile hosts(QStringLiteral("/etc/hosts"));
    if (!hosts.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, bool> onlyLoopback;
    for (const QByteArray& raw : hosts.readAll().split('\n')) {
        const QString line
            = QString::fromUtf8(raw.left(raw.indexOf('#') < 0 ? raw.size() : raw.indexOf('#')));
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QHostAddress address(fields[0]);
        const bool loopback = !address.isNull() && BoardAddressCheck::isLoopbackAddress(address);
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const auto [entry, added] = onlyLoopback.try_emplace(fields[i].toLower(), loopback);
            if (!added)
                entry->second = entry->second && loopback;
        }
    }
    QStringList names;
    for (const QString& name : { QHostInfo::localHostName().toLower(), QStringLiteral("ip6-localhost"),
             QStringLiteral("ip6-loopback"), QStringLiteral("localhost.localdomain") }) {
        const auto found = onlyLoopback.find(name);
        if (!name.isEmpty() && found != onlyLoopback.end() && found->second && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace tavren::test

/*
 * Starts a Python relay as a child process and talks to it through its standard streams. The
 * script of replies goes in as a compact JSON argument; the child first prints a line with its
 * port, then one JSON line per request, which requests() turns into structs. Any failure while
 * starting leaves the port at 0, so callers check isRunning() before they use url() or tls().
 */
#include "FakeRelay.h"

#include "DebianPython.h"
#include "EndsWithTest.h"
#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

namespace tavren {

FakeRelay::FakeRelay(const QJsonObject& script)
{
    // One authority and leaf serve every relay of the run: making them is the slow part.
    static TestCertificates certificates;
    static const std::optional<CertificateFiles> authority = certificates.authority();
    static const std::optional<CertificateFiles> leaf = certificates.signedLeaf("relay", { "127.0.0.1" });
    if (!authority || !leaf)
        return;
    tls_ = QSslConfiguration::defaultConfiguration();
    tls_.setCaCertificates({ authority->load() });
    tavren::endsWithTest(process_);
    process_.start(debianPython(),
        { TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/notifications/fake_relay.py", leaf->certificate,
            leaf->key, QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact)) });
    QDeadlineTimer deadline(60'000);
    // A busy machine may keep the relay silent for seconds: only the deadline or its end stops the wait.
    while (!output_.contains('\n') && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(1'000);
        output_ += process_.readAllStandardOutput();
    }
    const qsizetype end = output_.indexOf('\n');
    if (end < 0 || !output_.startsWith("port "))
        return;
    // For "port 40123" and a newline, end is 10, and the five characters from position 5 are the
    // number. Whatever follows that line stays in the buffer, as it may already belong to a
    // request.
    port_ = output_.mid(5, end - 5).toInt();
    output_.remove(0, end + 1);
}

FakeRelay::~FakeRelay()
{
    // The relay stops when its input closes.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10'000)) {
        process_.kill();
        process_.waitForFinished(2'000);
    }
}

QUrl FakeRelay::url() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port_));
}

QSslConfiguration FakeRelay::tls() const
{
    return tls_;
}

QList<FakeRelay::Request> FakeRelay::requests()
{
    // Takes in what the pipe already holds without waiting for more. The buffer is never emptied,
    // so each call returns every request since the start, and a line that has only half arrived
    // fails to parse and is skipped until a later call.
    while (process_.waitForReadyRead(0)) { }
    output_ += process_.readAllStandardOutput();
    QList<Request> requests;
    for (const QByteArray& line : output_.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        Request request { object.value("method").toString(), object.value("path").toString(),
            object.value("authorization").toString(), object.value("contentType").toString(), std::nullopt };
        if (object.value("body").isString())
            request.body = QJsonDocument::fromJson(object.value("body").toString().toUtf8()).object();
        requests.append(request);
    }
    return requests;
}

} // namespace tavren

#include "TransferTestSupport.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace tavren::test {

PrivateHome::PrivateHome()
{
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/.cache")).toUtf8());
}

namespace {
const PrivateHome home;
} // namespace

const PrivateHome& privateHome()
{
    return home;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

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

TrustFixture::TrustFixture()
    : suite(std::make_unique<SharedSuite>(dir.filePath(QStringLiteral("group.com.tavren.terminal.conf"))))
    , trust(std::make_unique<CertificateTrust>(*suite))
{
    if (const TestTls* tls = testTls())
        trust->setTrustAnchors(QList<QSslCertificate> { tls->ca.load() });
}

} // namespace tavren::test

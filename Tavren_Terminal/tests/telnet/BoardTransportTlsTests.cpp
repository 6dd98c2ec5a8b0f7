#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"

#include "FakeBoard.h"
#include "TestSupport.h"

#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// A board session's transport against a TLS board that changes its certificate, with a pin store of the
// test's own.
class BoardTransportTlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        first = FakeBoard::makeCertificate(dir.path(), "localhost", "first");
        second = FakeBoard::makeCertificate(dir.path(), "localhost", "second");
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(board.listenTls(first->certificate, first->key));
        trust.setTrustAnchors(QList<QSslCertificate> {});
        transport.setCertificateTrust(&trust);
        transport.configure(BoardTransport::FrontEnd::Mail, "bob", "secret");
        transport.onReady = [this] { events.push_back("ready"); };
        transport.onConnectionFailed = [this] { events.push_back("failed"); };
        transport.onConnectionLost = [this] { events.push_back("lost"); };
        transport.onCertificateRefused = [this](const QString& sentence) {
            refusals.push_back(sentence);
            events.push_back("refused");
        };
        transport.onCertificateTrustChanged = [this] { events.push_back("trust changed"); };
    }

    bool connectUntil(const char* event)
    {
        events.clear();
        transport.connect(board.host(), board.port(), true);
        return FakeBoard::waitUntil([&] { return !events.empty() && events.back() == event; });
    }
    // The pin store's change is announced on a later turn; a short wait shows a report that should not come.
    static void settleBoardTransport()
    {
        FakeBoard::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("group.conf") };
    CertificateTrust trust { defaults };
    std::optional<FakeBoard::Certificate> first;
    std::optional<FakeBoard::Certificate> second;
    FakeBoard board;
    TelnetBoardTransport transport;
    std::vector<std::string> events;
    std::vector<QString> refusals;
};

} // namespace

// A changed certificate is reported as its own kind, with the terminal's sentence; only a change of that
// board's stored record reports back, once; the next attempt then pins the new certificate.
TEST_F(BoardTransportTlsTest, ChangedCertificateIsItsOwnFailureUntilTheOldOneIsForgotten)
{
    ASSERT_TRUE(connectUntil("ready"));
    transport.disconnect();
    board.setCertificate(second->certificate, second->key);

    ASSERT_TRUE(connectUntil("refused"));
    EXPECT_EQ(events, (std::vector<std::string> { "refused" }));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], trust.refusal(board.host()));
    EXPECT_TRUE(refusals[0].endsWith("forget the old certificate in Settings › Board Certificates."))
        << refusals[0].toStdString();

    // Another board's record changing says nothing about this one.
    events.clear();
    trust.setRequireTrusted(true, "elsewhere.example");
    settleBoardTransport();
    EXPECT_TRUE(events.empty());

    trust.forget(board.host());
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return !events.empty(); }));
    settleBoardTransport();
    trust.setRequireTrusted(false, "elsewhere.example");
    settleBoardTransport();
    EXPECT_EQ(events, (std::vector<std::string> { "trust changed" }));

    ASSERT_TRUE(connectUntil("ready"));
    const auto record = trust.board(board.host());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pins.value(CertificateTrust::pinKey(board.host(), board.port())),
        CertificateTrust::fingerprint(second->certificate));
}

// An owner that does not take the refusal hears of it as the plain failure it always was.
TEST_F(BoardTransportTlsTest, WithoutTheRefusalCallbackARefusalIsAPlainFailure)
{
    ASSERT_TRUE(connectUntil("ready"));
    transport.disconnect();
    board.setCertificate(second->certificate, second->key);
    transport.onCertificateRefused = nullptr;
    ASSERT_TRUE(connectUntil("failed"));
    EXPECT_EQ(events, (std::vector<std::string> { "failed" }));
}

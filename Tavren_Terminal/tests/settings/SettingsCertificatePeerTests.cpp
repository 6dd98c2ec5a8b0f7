// The certificate section while boards are fetched from: openssl s_server on loopback with self-signed and
// CA-signed certificates, fetched the way logos and transfers are (BoardTrustDelegate).
#include "OpenSslServer.h"
#include "SettingsTestSupport.h"
#include "TestCertificates.h"

#include "settings/ui/BoardCertificatesSection.h"
#include "transfers/BoardTrustDelegate.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Checks what the certificate section shows when pins come from real TLS handshakes with openssl
// servers on loopback. SetUp makes an authority, a self-signed certificate and one signed by that
// authority; a test serves them, calls fetch(), and the fixture's trust store records what it
// judged. The section listens to the same store, so tests wait for its rows and compare them as
// ShownCertificate values read back from the widgets. The order matters: fetch first, then wait
// for the row, then change or forget the trust.
struct ShownCertificate {
    QString host;
    QString state;
    QStringList fingerprints;

    // Compares the fingerprints as a list, so their order counts as well as their content.
    friend bool operator==(const ShownCertificate&, const ShownCertificate&) = default;
    // GoogleTest finds this by argument lookup and prints the row in readable form when a
    // comparison fails.
    friend void PrintTo(const ShownCertificate& shown, std::ostream* out)
    {
        *out << shown.host.toStdString() << " / " << shown.state.toStdString() << " / "
             << shown.fingerprints.join(' ').toStdString();
    }
};

// What the section shows, row by row, as a person reads it.
QList<ShownCertificate> shownCertificates(const BoardCertificatesSection& section)
{
    QList<ShownCertificate> shown;
    // The labels are looked up inside each row, which keeps a host with its own state. A row
    // without fingerprint lines gives an empty list, as a trusted certificate does.
    for (const QWidget* row : section.findChildren<QWidget*>("certificateRow")) {
        ShownCertificate each { row->findChild<QLabel*>("certificateHost")->text(),
            row->findChild<QLabel*>("certificateState")->text(), {} };
        for (const QPlainTextEdit* line : row->findChildren<QPlainTextEdit*>("certificateFingerprint"))
            each.fingerprints << line->toPlainText();
        shown << each;
    }
    return shown;
}

class SettingsCertificatePeers : public testing::Test {
protected:
    void SetUp() override
    {
        const QStringList loopback { "localhost", "127.0.0.1" };
        authority_ = certificates_.authority();
        board_ = certificates_.selfSignedLeaf("board", loopback);
        public_ = certificates_.signedLeaf("public", loopback);
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // these optionals without checking them.
        ASSERT_TRUE(authority_ && board_ && public_) << "openssl req failed";
        // With the generated authority as an anchor, public_ has a chain to it and board_ has
        // none, which is the one difference the tests rely on.
        fixture_.trust().setTrustAnchors(QList<QSslCertificate> { authority_->load() });
    }

    // One GET of the s_server status page, judged as a board's logo or transfer is; true when accepted.
    bool fetch(const QString& host, quint16 port)
    {
        const BoardTrustDelegate delegate(host, &fixture_.trust());
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(QStringLiteral("https://%1:%2/").arg(host).arg(port)));
        BoardTrustDelegate::prepare(request);
        QNetworkReply* reply = manager.get(request);
        // The reply works through the event loop, which has not run since get(), so watching it
        // now is early enough to judge the handshake.
        delegate.watch(reply);
        QByteArray body;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { body += reply->readAll(); });
        // s_server -www keeps the connection open after its page.
        settingsWaitFor([&] { return reply->isFinished() || body.contains("</HTML>"); });
        // Both halves are needed. A reply that merely ran out of time may report no error yet, and
        // only the end of the page shows that data came through.
        const bool accepted = reply->error() == QNetworkReply::NoError && body.contains("</HTML>");
        // Deleted by hand while the delegate, the manager and body still exist: the reply may be
        // unfinished, and its handler writes to body.
        delete reply;
        return accepted;
    }

    static QString storedFingerprint(const CertificateFiles& files)
    {
        // Lower case, as the section shows it. If openssl fails, the placeholder matches no
        // fingerprint and the comparison fails visibly.
        return TestCertificates::opensslFingerprint(files.certificate).value_or("<openssl failed>").toLower();
    }

    TestCertificates certificates_;
    std::optional<CertificateFiles> authority_, board_, public_;
    SettingsFixture fixture_;
};

TEST_F(SettingsCertificatePeers, AFetchWhileTheSectionIsOpenAddsItsRowAndForgetStartsAfresh)
{
    OpenSslServer server;
    ASSERT_TRUE(server.start(*board_)) << server.output().toStdString();
    BoardCertificatesSection section(fixture_.trust());
    section.show();
    ASSERT_TRUE(shownCertificates(section).isEmpty());

    // The first contact with a self-signed board is accepted and pinned, which is what puts the
    // row in the section.
    ASSERT_TRUE(fetch("127.0.0.1", server.port()));
    const ShownCertificate pinned { "127.0.0.1", "Self-signed certificate", { storedFingerprint(*board_) } };
    ASSERT_TRUE(settingsWaitFor([&] { return shownCertificates(section).size() == 1; }));
    EXPECT_EQ(shownCertificates(section), QList { pinned });

    // The editor's switch, made elsewhere, shows at once; the board is refused from then on.
    fixture_.trust().setRequireTrusted(true, "127.0.0.1");
    ASSERT_TRUE(
        settingsWaitFor([&] { return shownCertificates(section).value(0).state == "Self-signed, refused"; }));
    // The same server and certificate as before: only the new demand for a trusted one turns the
    // fetch away, and the store keeps the refusal.
    EXPECT_FALSE(fetch("127.0.0.1", server.port()));
    EXPECT_NE(fixture_.trust().refusal("127.0.0.1"), std::nullopt);

    // Forgetting must clear the row, the recorded refusal and the demand together. If the demand
    // stayed, the fetch below would be refused again.
    section.findChild<QPushButton*>("forgetCertificate")->click();
    EXPECT_TRUE(shownCertificates(section).isEmpty());
    EXPECT_EQ(fixture_.trust().refusal("127.0.0.1"), std::nullopt);
    EXPECT_EQ(fixture_.trust().board("127.0.0.1"), std::nullopt);

    // Trusted afresh on the next fetch, without the old demand.
    ASSERT_TRUE(fetch("127.0.0.1", server.port()));
    ASSERT_TRUE(settingsWaitFor([&] { return shownCertificates(section).size() == 1; }));
    EXPECT_EQ(shownCertificates(section), QList { pinned });
}

TEST_F(SettingsCertificatePeers, ACertificateFromTheAuthorityReadsTrustedWithoutFingerprints)
{
    OpenSslServer signedServer;
    ASSERT_TRUE(signedServer.start(*public_)) << signedServer.output().toStdString();
    OpenSslServer selfSignedServer;
    ASSERT_TRUE(selfSignedServer.start(*board_)) << selfSignedServer.output().toStdString();
    BoardCertificatesSection section(fixture_.trust());
    section.show();

    // localhost is fetched first but expected second, so the rows follow the host names and not
    // the order of contact.
    ASSERT_TRUE(fetch("localhost", signedServer.port()));
    ASSERT_TRUE(fetch("127.0.0.1", selfSignedServer.port()));
    ASSERT_TRUE(settingsWaitFor([&] { return shownCertificates(section).size() == 2; }));
    // The signed certificate is trusted through the authority and shows no fingerprint; the
    // self-signed one is known only by its pin, so its fingerprint is shown.
    const QList<ShownCertificate> expected {
        { "127.0.0.1", "Self-signed certificate", { storedFingerprint(*board_) } },
        { "localhost", "Trusted certificate", {} },
    };
    EXPECT_EQ(shownCertificates(section), expected);
}

} // namespace
} // namespace tavren

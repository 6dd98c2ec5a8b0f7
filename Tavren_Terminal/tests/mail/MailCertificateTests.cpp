#include "MailSessionFixture.h"

namespace tavren::test {
namespace {

const QString mailChangedCertificate
    = "bbs.example sent a different certificate from the one it used before. "
      "Tavren Terminal refused it. If the board was reinstalled, forget the "
      "old certificate in Settings › Board Certificates.";

// A board whose certificate changed is refused on every attempt: the schedule stops at the first refusal
// and the session waits, saying why, until that board's stored certificates change.
TEST_F(MailSessionTest, ARefusedCertificateStopsTheScheduleUntilTheBoardsCertificatesChange)
{
    connectFully();
    transport->lose();
    ASSERT_TRUE(session->isReconnecting());
    advance(2s);
    ASSERT_EQ(transport->connects.size(), 2u);

    transport->refuseCertificate(mailChangedCertificate);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->certificateRefusal(), mailChangedCertificate);
    EXPECT_EQ(mailLog().last(), "[MailSession] Certificate refused, not retrying: " + mailChangedCertificate);
    advance(30min);
    EXPECT_EQ(transport->connects.size(), 2u);
    EXPECT_FALSE(session->connectionError()); // the refusal is its own state, not the schedule's end

    transport->changeCertificateTrust();
    EXPECT_EQ(transport->connects.size(), 3u);
    EXPECT_FALSE(session->certificateRefusal());
    // A second change report, with nothing refused, starts nothing.
    transport->changeCertificateTrust();
    EXPECT_EQ(transport->connects.size(), 3u);
    transport->comeUp();
    transport->deliver("Welcome\r\n" + mailMarker);
    EXPECT_TRUE(session->isInPacketMode());
}

TEST_F(MailSessionTest, TheUsersConnectAfterARefusalTriesAgainAndAnEmptySentenceStillSaysWhere)
{
    session->connect();
    transport->refuseCertificate("");
    EXPECT_EQ(session->certificateRefusal(),
        "bbs.example sent a certificate that Tavren Terminal refused. Check it in Settings › Board "
        "Certificates.");
    session->connect();
    EXPECT_EQ(transport->connects.size(), 2u);
    EXPECT_FALSE(session->certificateRefusal());
    // The user's close ends the wait too: a later change of the certificates connects nothing.
    transport->refuseCertificate(mailChangedCertificate);
    session->disconnect();
    transport->changeCertificateTrust();
    EXPECT_EQ(transport->connects.size(), 2u);
}

} // namespace
} // namespace tavren::test

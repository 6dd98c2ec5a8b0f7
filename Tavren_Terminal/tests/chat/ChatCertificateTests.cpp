#include "ChatSessionFixture.h"

#include "chat/ChatWindowText.h"

namespace tavren::test {
namespace {

const QString chatChangedCertificate
    = "bbs.example sent a different certificate from the one it used before. Tavren Terminal refused it. "
      "If the board was reinstalled, forget the old certificate in Settings › Board Certificates.";

// Chat's own reconnect sequence ends at a refused certificate: the window shows the sentence with Try
// Again, and the session connects by itself once the board's certificates change.
TEST_F(ChatSessionTest, ARefusedCertificateEndsTheSequenceAndAChangeOfTheCertificatesResumes)
{
    enterPacketMode();
    transport->lose();
    ASSERT_TRUE(session->isReconnecting());
    advance(500ms);
    ASSERT_EQ(transport->connects.size(), 2u);

    transport->refuseCertificate(chatChangedCertificate);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_FALSE(session->hasGivenUp());
    EXPECT_EQ(session->certificateRefusal(), chatChangedCertificate);
    const ChatWindowState state = ChatWindowState::of(*session);
    EXPECT_EQ(ChatWindowText::screen(state), ChatScreen::failed);
    EXPECT_EQ(ChatWindowText::failureText(state), chatChangedCertificate);
    EXPECT_TRUE(ChatWindowText::offersTryAgain(state));
    advance(10min);
    EXPECT_EQ(transport->connects.size(), 2u);

    transport->changeCertificateTrust();
    EXPECT_EQ(transport->connects.size(), 3u);
    EXPECT_FALSE(session->certificateRefusal());
    EXPECT_NE(ChatWindowText::screen(ChatWindowState::of(*session)), ChatScreen::failed);
}

TEST_F(ChatSessionTest, TheFirstConnectsRefusalIsNotRetriedAndTryAgainConnects)
{
    session->connect();
    transport->refuseCertificate(chatChangedCertificate);
    advance(10min);
    EXPECT_EQ(transport->connects.size(), 1u);
    EXPECT_FALSE(session->isReconnecting());
    session->tryAgain();
    EXPECT_EQ(transport->connects.size(), 2u);
    EXPECT_FALSE(session->certificateRefusal());
    // After the user's close, neither a refusal nor a change of the certificates does anything.
    session->disconnect();
    transport->refuseCertificate(chatChangedCertificate);
    transport->changeCertificateTrust();
    EXPECT_EQ(transport->connects.size(), 2u);
    EXPECT_FALSE(session->certificateRefusal());
}

} // namespace
} // namespace tavren::test

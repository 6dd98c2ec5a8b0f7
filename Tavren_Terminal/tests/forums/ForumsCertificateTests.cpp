/*
 * Takes a session in packet mode through a loss and a refused reconnect, and checks that the
 * session and the banner model built on it agree that the refusal stops the retry schedule until
 * the transport reports a change of trust.
 */
#include "ForumsSessionFixture.h"

#include "forums/ForumsViewModel.h"

namespace tavren::test {
namespace {

const QString forumsChangedCertificate
    = "bbs.example sent a different certificate from the one it used before. Tavren Terminal refused it. "
      "If the board was reinstalled, forget the old certificate in Settings › Board Certificates.";

// The banner says why instead of "Reconnecting…", offers Try Again, and nothing is retried until the
// board's certificates change.
TEST_F(ForumsSessionTest, ARefusedCertificateShowsItsSentenceAndWaitsForTheCertificatesToChange)
{
    ForumsViewModel model(*session, ForumsPane::split());
    enterPacketMode();
    // The loss schedules a retry 2s later, so the refusal below meets a reconnect and not the
    // first login.
    transport->lose();
    clock.advance(2s);
    ASSERT_EQ(transport->connects.size(), 2u);

    transport->refuseCertificate(forumsChangedCertificate);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_FALSE(session->hasGivenUp());
    EXPECT_EQ(session->certificateRefusal(), forumsChangedCertificate);
    EXPECT_EQ(model.banner(),
        ForumsBanner(
            { forumsChangedCertificate, "exclamationmark.triangle.fill", ForumsBanner::Tone::Red, true }));
    // Thirty minutes outlast the longest wait of the schedule, so a retry still pending would show
    // as a third connect.
    clock.advance(30min);
    EXPECT_EQ(transport->connects.size(), 2u);

    transport->changeCertificateTrust();
    EXPECT_EQ(transport->connects.size(), 3u);
    EXPECT_FALSE(session->certificateRefusal());
    EXPECT_EQ(model.banner()->text, "Connecting\u2026");
}

} // namespace
} // namespace tavren::test

// What a shown message may fetch, decided without a web engine.

#include "mail/RemoteContentPolicy.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;
using Decision = RemoteContentPolicy::Decision;
using Verdict = BoardAddressCheck::Verdict;

TEST(RemoteContentPolicy, RemoteWaitsForTheUserAndThenForTheHostsVerdict)
{
    RemoteContentPolicy policy(u"bbs.example"_s);
    // The board's own addresses skip the question to the user but not the check of the host:
    // checkFirst both before and after permission.
    policy.setOwnUrls({ QUrl(u"https://bbs.example/f/1"_s) });
    const struct {
        QString url;
        Decision before;
        Decision after; // once the user asked
    } cases[] = {
        { u"https://bbs.example/f/1"_s, Decision::checkFirst, Decision::checkFirst }, // the board's own
        { u"https://pics.example/a.png"_s, Decision::askFirst, Decision::checkFirst },
        { u"http://127.0.0.2/a.png"_s, Decision::askFirst, Decision::refused },
        { u"http://[::1]:8080/"_s, Decision::askFirst, Decision::refused },
        { u"http://localhost/"_s, Decision::askFirst, Decision::refused },
        { u"http://x.localhost/"_s, Decision::askFirst, Decision::refused },
        { u"http://0.0.0.0/"_s, Decision::askFirst, Decision::refused },
        { u"http://2130706434/"_s, Decision::askFirst, Decision::refused },
        { u"http://203.0.113.9/a.png"_s, Decision::askFirst, Decision::load },
        { u"file:///etc/passwd"_s, Decision::refused, Decision::refused },
        { u"ftp://pics.example/a.png"_s, Decision::refused, Decision::refused },
    };
    for (const auto& c : cases)
        EXPECT_EQ(policy.decide(QUrl(c.url)), c.before) << c.url.toStdString();
    // Both loops use the same policy object, so the "before" column has to be checked ahead of
    // this call.
    policy.setRemoteAllowed(true);
    for (const auto& c : cases)
        EXPECT_EQ(policy.decide(QUrl(c.url)), c.after) << c.url.toStdString();

    // Verdicts are kept by host, not by address: this one lets b.png load although no decision was
    // asked for it before.
    policy.record(u"pics.example"_s, Verdict::allowed);
    // Upper case and the trailing dot still match bbs.example, and a leadsHere verdict refuses
    // even an address listed as the board's own.
    policy.record(u"BBS.example."_s, Verdict::leadsHere);
    EXPECT_EQ(policy.decide(QUrl(u"https://pics.example/b.png"_s)), Decision::load);
    EXPECT_EQ(policy.decide(QUrl(u"https://bbs.example/f/1"_s)), Decision::refused);
    // Forgetting drops the verdicts but keeps the user's permission, so the answer goes back to
    // checkFirst and not to askFirst.
    policy.forgetVerdicts();
    EXPECT_EQ(policy.decide(QUrl(u"https://pics.example/b.png"_s)), Decision::checkFirst);
}

TEST(RemoteContentPolicy, ABoardOnThisComputerReachesItsOwnHostOnly)
{
    RemoteContentPolicy policy(u"127.0.0.1"_s);
    policy.setRemoteAllowed(true);
    EXPECT_EQ(policy.decide(QUrl(u"http://127.0.0.1:8080/a.png"_s)), Decision::load);
    EXPECT_EQ(policy.decide(QUrl(u"http://127.0.0.2/a.png"_s)), Decision::refused);
    EXPECT_EQ(policy.decide(QUrl(u"http://localhost/a.png"_s)), Decision::refused);
}

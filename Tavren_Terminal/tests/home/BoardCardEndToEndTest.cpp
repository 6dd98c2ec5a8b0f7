// One board card filled end to end: the fake board answers the status exchange, the monitor stores the
// record, the tab hands it to the card, and the card's banner fetches the wide logo from the board's HTTPS
// side (Python's http.server behind ssl) through the shared logo cache.
#include "home/ui/ActionTile.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardCard.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/OnlinePill.h"

#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "home/HomeRouter.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"
#include "status/LogoCache.h"

#include "FakeBoard.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// The shared logo cache and certificate pins read their folders once: private ones, set before any use.
struct PrivateHome {
    // The members are initialised before this body runs, so dir already exists here although it is
    // declared further down.
    PrivateHome()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath(u"config"_s).toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath(u"cache"_s).toUtf8());
    }
    QTemporaryDir dir;
};
// At namespace scope, so the variables are set before main() starts any test; the folder is
// removed when the program ends.
const PrivateHome privateHome;

// Fills the store's need for a PushForgetting without doing anything.
class NoPushForgetting final : public PushForgetting {
public:
    void forgetBoard(const Favorite&) override { }
};

const QColor logoColour(200, 30, 140);

// A single flat colour, so scaling the logo leaves its centre unchanged, and PNG is lossless, so
// the colour can be compared exactly at the end.
QByteArray widePng()
{
    QImage image(350, 100, QImage::Format_RGB32);
    image.fill(logoColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The objects are declared in order of dependence: the tab uses the monitor and the router, the
// monitor uses the store, and the store uses the settings. They are destroyed in reverse, so none
// outlives what it points to.
TEST(BoardCardEndToEnd, TheStatusExchangeAndTheLogoServerFillACard)
{
    QTemporaryDir certificates;
    const std::optional<FakeBoard::Certificate> certificate
        = FakeBoard::makeCertificate(certificates.path(), u"127.0.0.1"_s, u"board"_s);
    ASSERT_TRUE(certificate) << "openssl req failed";
    FakeLogoServer logos;
    ASSERT_TRUE(logos.start(certificate->certificatePath, certificate->keyPath));
    const QByteArray logo = widePng();
    logos.putLogo(u"board"_s, u"wide"_s, logo);

    // Can only be built once the logo server runs, as it carries that server's port. The logo is
    // named by the digest of the very bytes the server hands out.
    const QByteArray reply
        = QStringLiteral(R"({"ok":true,"mail":4,"messages":2,"chat":1,)"
                         R"("online":{"count":3,"people":[{"name":"ann","where":"chat"}]},)"
                         R"("board":{"name":"Tavren Hall","https":%1,"logos":{"wide":"%2"}}})")
              .arg(logos.port())
              .arg(LogoCache::digestName(logo))
              .toUtf8();
    FakeBoard board;
    ASSERT_TRUE(board.listen());
    // The reply is captured by value, so each session answers from the handler's own copy.
    board.onSession = [reply](FakeBoardSession* session) { session->answerStatusExchange(reply); };

    QTemporaryDir dir;
    Defaults user(dir.filePath(u"user.conf"_s));
    Defaults suite(dir.filePath(u"suite.conf"_s));
    NoPushForgetting push;
    FavoritesStore store(FavoritesStore::standardStorageKey, { &user, &suite, &push });
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = u"Tavren Hall"_s;
    favorite.host = board.host();
    favorite.port = board.port();
    favorite.isTavren = true;
    ASSERT_TRUE(store.add(favorite));

    FavoriteStatusMonitor::Setup setup;
    setup.defaults = &user;
    setup.favorites = &store;
    setup.services = StatusServices::inactive();
    // A fixed login for whichever board is asked about, so no stored password is needed.
    setup.logins = [](const Favorite&) { return KeychainHelper::Login { u"ann"_s, u"pw"_s }; };
    FavoriteStatusMonitor monitor(std::move(setup));

    HomeRouter router;
    BoardsTab::Services services;
    services.defaults = &user;
    BoardsTab tab(store, &monitor, BoardActions {}, router, std::move(services));
    tab.resize(1000, 700);
    tab.show();
    // Kept to compare with the slot's view after the status arrives: the card must be updated, not
    // replaced.
    auto* card = qobject_cast<BoardCard*>(tab.slotOf(favorite.id)->view());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->face().titleRow);

    monitor.refresh({ favorite });
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return monitor.status(favorite.id).has_value(); }, 30s));
    // The same card, filled in place.
    ASSERT_EQ(tab.slotOf(favorite.id)->view(), card);
    // Traced from the reply: mail 4 and messages 2 become the counts of two tiles, chat 1 becomes
    // a dot, and the pill takes the count of 3 although only ann is listed by name.
    EXPECT_EQ(card->findChild<ActionTile*>(u"mail"_s)->count(), 4);
    EXPECT_EQ(card->findChild<ActionTile*>(u"forums"_s)->count(), 2);
    EXPECT_TRUE(card->findChild<ActionTile*>(u"chat"_s)->dot());
    EXPECT_EQ(card->findChild<OnlinePill*>()->text(), u"3 online"_s);
    EXPECT_TRUE(card->face().titleRow);
    EXPECT_EQ(card->face().summary, u"ann is in Chat"_s);

    // The logo needs a fetch of its own after the status, so it gets its own wait.
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return card->banner()->showsLogo(); }, 30s));
    // Exactly one request: the banner's logo was fetched once and not asked for again.
    EXPECT_EQ(logos.requests(), QStringList { u"/logo/board/wide.png"_s });
    const QImage picture = card->banner()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), logoColour);
}

} // namespace
} // namespace tavren

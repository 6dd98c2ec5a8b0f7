/*
 * Feeds command payloads to SyncTermAPC::handle and checks its replies and the blob cache behind
 * them. Storing gives no reply, a listing comes back as text framed by escape sequences, and the
 * sound query is answered with a short control sequence. What the commands left behind is read
 * through cacheOrder, which runs from oldest to newest, cacheBytes and cachedBlob. No SyncTermAPC
 * is shared between tests, so each starts with an empty cache.
 */
#include "SyncTermTestSupport.h"

#include "TavrenANSI/Base64.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"

#include <gtest/gtest.h>

using tavren::Base64;
using tavren::SyncTermAPC;
using namespace tavren::test;

namespace {

constexpr size_t MiB = size_t(1) << 20;

std::string base64(const std::vector<uint8_t>& bytes)
{
    return Base64::encode(bytes.data(), bytes.size());
}

// An empty result only shows that no reply was sent; rejected commands look the same. Callers
// therefore check the cache or the listing afterwards.
void store(SyncTermAPC& apc, const std::string& name, const std::vector<uint8_t>& bytes)
{
    EXPECT_FALSE(apc.handle("SyncTERM:C;S;" + name + ";" + base64(bytes)));
}

// A missing reply becomes an ordinary string that matches no expected listing, so the comparison
// fails with a readable message.
std::string listing(SyncTermAPC& apc, const std::string& command = "SyncTERM:C;L")
{
    return apc.handle(command).value_or("no reply");
}

const std::string header = "\x1b_SyncTERM:C;L\n";
const std::string terminator = "\x1b\\";

} // namespace

TEST(SyncTermAPCCache, EmptyListingIsHeaderAndTerminator)
{
    SyncTermAPC apc;
    EXPECT_EQ(listing(apc), header + terminator);
    EXPECT_EQ(listing(apc, "SyncTERM:C;L;*.wav"), header + terminator);
}

// The digests in the listing are checked against md5sum run on the very bytes that were stored.
TEST(SyncTermAPCCache, ListingIsSortedAndCarriesMd5OfEachBlob)
{
    if (!hasProgram("md5sum"))
        GTEST_SKIP() << "md5sum is not installed";
    ScratchFolder folder;
    SyncTermAPC apc;
    // Stored as b, a, tune, so a listing in storage order would differ from the sorted one. The
    // tune is empty and must still be listed, with the digest of zero bytes.
    std::vector<uint8_t> b = patternBytes(3000, 2), a = patternBytes(17, 1), tune = patternBytes(0, 3);
    store(apc, "b.wav", b);
    store(apc, "a.wav", a);
    store(apc, "tune.mp3", tune);
    // Writes the same bytes to a file and keeps the 32 hex digits that md5sum prints ahead of the
    // file name. If the program fails, "?" stands in and matches no digest.
    auto md5 = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        folder.write(name, bytes);
        return runProgram("md5sum '" + folder.file(name).string() + "'").value_or("?").substr(0, 32);
    };
    std::string lineA = "a.wav\t" + md5("a.wav", a) + "\n";
    std::string lineB = "b.wav\t" + md5("b.wav", b) + "\n";
    std::string lineTune = "tune.mp3\t" + md5("tune.mp3", tune) + "\n";

    struct Case {
        std::string command;
        std::string body;
    };
    const Case cases[] = {
        { "SyncTERM:C;L", lineA + lineB + lineTune },
        { "SyncTERM:C;L;", lineA + lineB + lineTune }, // too short for a pattern: everything
        { "SyncTERM:C;L;*", lineA + lineB + lineTune },
        { "SyncTERM:C;L;*.wav", lineA + lineB },
        { "SyncTERM:C;L;a*", lineA },
        { "SyncTERM:C;L;?.wav", lineA + lineB },
        { "SyncTERM:C;L;[bt]*", lineB + lineTune },
        { "SyncTERM:C;L;*.ogg", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing(apc, c.command), header + c.body + terminator) << c.command;
}

TEST(SyncTermAPCCache, StoringANameAgainReplacesItAndMakesItNewest)
{
    SyncTermAPC apc;
    store(apc, "one", patternBytes(100));
    store(apc, "two", patternBytes(50));
    // The old 100 bytes must be given back: 50 + 10 leaves 60, where merely adding would give 160.
    // The name also moves from the front of the order to the back.
    store(apc, "one", patternBytes(10, 9));
    EXPECT_EQ(apc.cacheOrder(), (std::vector<std::string> { "two", "one" }));
    EXPECT_EQ(apc.cacheBytes(), 60u);
    ASSERT_TRUE(apc.cachedBlob("one"));
    EXPECT_EQ(*apc.cachedBlob("one"), patternBytes(10, 9));
}

TEST(SyncTermAPCCache, OldestBlobsAreEvictedAbove64MiB)
{
    SyncTermAPC apc;
    store(apc, "forty", std::vector<uint8_t>(40 * MiB, 1));
    store(apc, "small", std::vector<uint8_t>(1 * MiB, 2));
    // 40 + 1 + 30 is 71 MiB, so the oldest blob goes and 31 MiB remain. Eviction stops as soon as
    // the total fits, which is why "small" survives although it is older than "thirty".
    store(apc, "thirty", std::vector<uint8_t>(30 * MiB, 3));
    EXPECT_EQ(apc.cacheOrder(), (std::vector<std::string> { "small", "thirty" }));
    EXPECT_EQ(apc.cacheBytes(), 31 * MiB);

    store(apc, "exactly", std::vector<uint8_t>(33 * MiB, 4)); // 64 MiB in all is still allowed
    EXPECT_EQ(apc.cacheOrder(), (std::vector<std::string> { "small", "thirty", "exactly" }));
    EXPECT_EQ(apc.cacheBytes(), SyncTermAPC::cacheLimit);

    store(apc, "huge", std::vector<uint8_t>(70 * MiB, 5)); // evicts everything, itself last
    EXPECT_TRUE(apc.cacheOrder().empty());
    EXPECT_EQ(apc.cacheBytes(), 0u);
    EXPECT_EQ(listing(apc), header + terminator);
}

// Empty blobs cost nothing against the byte limit; the number of names is bounded on its own.
TEST(SyncTermAPCCache, NumberOfNamesIsBounded)
{
    SyncTermAPC apc;
    // The loop stores one name more than the limit, n0 included, so the last store pushes out
    // exactly one entry, the oldest, and n1 becomes the front.
    for (size_t i = 0; i <= SyncTermAPC::cacheEntryLimit; ++i)
        apc.handle("SyncTERM:C;S;n" + std::to_string(i) + ";");
    std::vector<std::string> order = apc.cacheOrder();
    // An ASSERT, because front() on an empty vector would be undefined.
    ASSERT_EQ(order.size(), SyncTermAPC::cacheEntryLimit);
    EXPECT_EQ(order.front(), "n1");
    EXPECT_FALSE(apc.cachedBlob("n0"));
}

TEST(SyncTermAPCCache, NameRule)
{
    // Dots are fine inside a name but not at its start, both kinds of slash are refused, and the
    // length may be 1 to 255.
    const std::pair<std::string, bool> cases[] = {
        { "x.wav", true },
        { "a", true },
        { "x..y", true },
        { std::string(255, 'n'), true },
        { "../x", false },
        { "x/y", false },
        { "x\\y", false },
        { ".hidden", false },
        { ".", false },
        { "..", false },
        { "", false },
        { std::string(256, 'n'), false },
    };
    for (const auto& [name, accepted] : cases) {
        EXPECT_EQ(SyncTermAPC::isAcceptedName(name), accepted) << name;
        SyncTermAPC apc;
        // Each name gets a fresh cache and the same payload, so only the name decides whether a
        // blob appears. This ties the store command to the rule that isAcceptedName states.
        apc.handle("SyncTERM:C;S;" + name + ";QUJD");
        EXPECT_EQ(apc.cachedBlob(name) != nullptr, accepted) << name;
    }
}

// Latin-1 names count characters, not bytes, and come back in UTF-8.
TEST(SyncTermAPCCache, Latin1PayloadIsStoredAndListedInUtf8)
{
    SyncTermAPC apc;
    // In Latin-1 the é is the single byte E9; the cache must know the name by its UTF-8 form, C3
    // A9.
    std::string latin1 = "SyncTERM:C;S;caf\xe9.wav;QUJD";
    std::vector<uint8_t> payload(latin1.begin(), latin1.end());
    EXPECT_FALSE(apc.handle(std::span<const uint8_t>(payload)));
    ASSERT_TRUE(apc.cachedBlob("caf\xc3\xa9.wav"));
    EXPECT_EQ(listing(apc), header + "caf\xc3\xa9.wav\t902fbdd2b1df0c4f70b4a5d23525e932\n" + terminator);

    // 255 characters of E9 grow to 510 bytes in UTF-8. A limit applied to the converted bytes
    // would refuse this name, and the cache would hold one entry instead of two.
    std::string longName = "SyncTERM:C;S;" + std::string(255, '\xe9') + ";QUJD";
    apc.handle(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(longName.data()), longName.size()));
    EXPECT_EQ(apc.cacheOrder().size(), 2u);
}

TEST(SyncTermAPCCommands, MalformedAndUnknownCommandsAreIgnored)
{
    SyncTermAPC apc;
    // Most of these are near misses of a working command: a change of case, one extra character, a
    // missing separator. They share one SyncTermAPC, so the checks after the loop cover anything
    // the failed stores might have left.
    const std::string ignored[] = {
        "syncterm:C;L", // the prefix is case-sensitive
        "SyncTERM:",
        "SyncTERM:C;S;noseparator",
        "SyncTERM:C;S;bad;QUI", // broken base64
        "SyncTERM:C;S;../up;QUJD",
        "SyncTERM:C;X",
        "SyncTERM:C;Lx",
        "SyncTERM:Q;libsndfileX",
        "SyncTERM:Q;LIBSNDFILE",
        "SyncTERM:A;Nonsense;S=1",
        "OtherTerm:C;L",
        "",
    };
    for (const std::string& payload : ignored)
        EXPECT_FALSE(apc.handle(payload)) << payload;
    EXPECT_TRUE(apc.cacheOrder().empty());
    EXPECT_EQ(apc.cacheBytes(), 0u);
}

TEST(SyncTermAPCCommands, SoundQueryTellsWhetherSoundIsOn)
{
    SyncTermAPC apc;
    // The last parameter of the reply is 1 with sound on, which is the initial state, and 0 with
    // it off. The query is answered in both states.
    EXPECT_EQ(apc.handle("SyncTERM:Q;libsndfile"), std::optional<std::string>("\x1b[=7;100;1n"));
    apc.setSoundEnabled(false);
    EXPECT_EQ(apc.handle("SyncTERM:Q;libsndfile"), std::optional<std::string>("\x1b[=7;100;0n"));
    apc.setSoundEnabled(true);
    EXPECT_EQ(apc.handle("SyncTERM:Q;libsndfile"), std::optional<std::string>("\x1b[=7;100;1n"));
}

TEST(SyncTermAPCCommands, StopKeepsTheCache)
{
    SyncTermAPC apc;
    store(apc, "keep.wav", patternBytes(10));
    // Blobs have to outlive stop, since they belong to the cache and not to the sound playing at
    // the time.
    apc.stop();
    EXPECT_TRUE(apc.cachedBlob("keep.wav"));
}

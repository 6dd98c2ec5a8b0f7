/*
 * Checks what the share program and the application keep in one settings file: the last share
 * target, the list of boards and the certificate pins. Each call to open() gives a separate suite
 * object over the same temporary file, which lets one test play both programs. Values are written
 * through one object and read through another, or stored as raw JSON to see how the loaders treat
 * bad data. A value that does not decode counts as absent instead of raising an error.
 */
#include "share/ShareTarget.h"

#include "connections/CertificateTrust.h"
#include "favorites/Favorite.h"
#include "favorites/ShareBoard.h"
#include "platform/SharedSuite.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTemporaryDir>

#include "TestCertificates.h"

namespace tavren {
namespace {

class ShareStoreFixture : public testing::Test {
protected:
    // Two programs' views of one suite file.
    std::unique_ptr<SharedSuite> open() const
    {
        return std::make_unique<SharedSuite>(dir_.filePath("group.conf"));
    }

    // The test framework builds a new fixture for each test, so each starts with an empty
    // directory, which is deleted afterwards.
    QTemporaryDir dir_;
};

TEST_F(ShareStoreFixture, TargetRoundTripsAndRemoves)
{
    auto suite = open();
    EXPECT_FALSE(ShareTarget::load(*suite));
    const ShareTarget target { QUuid::createUuid(), QString::fromUtf8("#🎮 games") };
    ShareTarget::save(target, *suite);
    // Loading through a second suite object shows that the target is visible beyond the object
    // that saved it.
    EXPECT_EQ(ShareTarget::load(*open()), target);
    const QJsonObject stored = QJsonDocument::fromJson(suite->dataValue("share.last")).object();
    // QJsonObject returns its keys sorted, so the comparison does not depend on the order of
    // writing. The id is stored in upper case without braces.
    EXPECT_EQ(stored.keys(), (QStringList { "boardID", "target" }));
    EXPECT_EQ(stored.value("boardID").toString(), target.boardID.toString(QUuid::WithoutBraces).toUpper());
    // Saving nullopt removes the key itself; no empty value stays behind.
    ShareTarget::save(std::nullopt, *suite);
    EXPECT_FALSE(suite->contains("share.last"));
    EXPECT_FALSE(ShareTarget::load(*suite));
}

TEST_F(ShareStoreFixture, TargetThatDoesNotDecodeIsNone)
{
    // In turn: an array instead of an object, a board id that is not a UUID, a missing target, and
    // text that is not JSON.
    for (const char* stored : { "[1,2]", "{\"boardID\":\"x\",\"target\":\"#a\"}",
             "{\"boardID\":\"11111111-1111-1111-1111-111111111111\"}", "not json" })
        EXPECT_FALSE(ShareTarget::decode(stored)) << stored;
    EXPECT_TRUE(
        ShareTarget::decode("{\"boardID\":\"11111111-1111-1111-1111-111111111111\",\"target\":\"@bob\"}"));
}

TEST_F(ShareStoreFixture, OneBadBoardEmptiesTheList)
{
    auto suite = open();
    EXPECT_TRUE(ShareBoard::loadAll(*suite).isEmpty());
    const QByteArray good
        = R"({"id":"11111111-1111-1111-1111-111111111111","name":"Dune","host":"dune.example","port":2323,"usesTLS":true,"username":"alice"})";
    suite->setValue("share.boards", "[" + good + "]");
    ASSERT_EQ(ShareBoard::loadAll(*suite).size(), 1);
    EXPECT_EQ(ShareBoard::loadAll(*suite).first().host, "dune.example");
    // The second board lacks usesTLS. The loader then returns an empty list and not just the good
    // board, so one incomplete entry hides all of them.
    suite->setValue("share.boards",
        "[" + good
            + R"(,{"id":"22222222-2222-2222-2222-222222222222","name":"B","host":"b","port":23,"username":"bob"}])");
    EXPECT_TRUE(ShareBoard::loadAll(*suite).isEmpty());
}

// Each program re-reads the suite and changes only its own key: neither drops the other's writes, and a pin
// made by the share program is seen by the application's pin store.
TEST_F(ShareStoreFixture, ProgramsSeeEachOthersWrites)
{
    TestCertificates certificates;
    const std::optional<CertificateFiles> files = certificates.selfSignedLeaf("board", { "127.0.0.1" });
    ASSERT_TRUE(files);
    // Both suites are opened before anything is written, so each must pick up the other's later
    // writes without being reopened.
    auto application = open();
    auto share = open();
    CertificateTrust applicationTrust(*application);
    CertificateTrust shareTrust(*share);
    // Publishing an empty list still creates the key, which the last checks look for after the
    // share program's writes.
    ShareBoard::publish({}, *application);
    ASSERT_FALSE(shareTrust.evaluate("127.0.0.1", 9443, { files->load() }, true));
    ShareTarget::save(ShareTarget { QUuid::createUuid(), "#lobby" }, *share);

    const std::optional<CertificateTrust::Board> seen = applicationTrust.board("127.0.0.1");
    ASSERT_TRUE(seen);
    // A board is looked up by host alone, while its pins are keyed by host and port.
    EXPECT_EQ(seen->pins.value("127.0.0.1:9443"), CertificateTrust::fingerprint(files->load()));
    EXPECT_TRUE(application->contains("share.boards"));
    EXPECT_TRUE(ShareTarget::load(*application));
}

} // namespace
} // namespace tavren

#include "share/ShareModel.h"
#include "share/ShareTarget.h"

#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace tavren {
namespace {

using Kind = ShareDestination::Kind;

// The boards differ in name and id alone. The id is fixed so that a destination saved for a board
// can be matched with it again.
ShareBoard boardNamed(const QString& name, const QString& uuid)
{
    return ShareBoard { QUuid::fromString(uuid), name, "127.0.0.1", 2323, false, "alice" };
}

const ShareBoard dune = boardNamed("Dune", "{11111111-1111-1111-1111-111111111111}");
const ShareBoard arrakis = boardNamed("Arrakis", "{22222222-2222-2222-2222-222222222222}");

ShareDestination room(const QString& name, std::optional<QString> topic = std::nullopt)
{
    return { Kind::room, name, std::move(topic) };
}
ShareDestination person(const QString& name)
{
    return { Kind::person, name, std::nullopt };
}

// Text that is not a JSON object gives an empty object, which the model then sees as a reply with
// nothing in it.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// A model over a suite file of its own, with the exchanges and uploads held for the test to answer.
class ShareModelFixture : public testing::Test {
protected:
    // A request the model has made and still waits on. Calling the completion is the board's
    // answer, and until then the model stays in its loading or posting state.
    struct PendingExchange {
        ShareBoard board;
        QString password;
        QJsonObject request;
        ShareClient::Completion completion;
    };
    struct PendingUpload {
        QString file;
        QString path;
        qint64 port;
        ShareUpload::Completion completion;
    };

    void SetUp() override
    {
        // googletest makes a new fixture for each test, so the file starts empty and no remembered
        // destination carries over.
        suite_ = std::make_unique<Defaults>(dir_.filePath("suite.conf"));
        ASSERT_TRUE(temporary_.isValid());
    }

    // Called before makeModel wherever a test needs a board, as a new model starts on the
    // remembered board or else the first in this list.
    void publish(const QList<ShareBoard>& boards)
    {
        suite_->setValue(ShareBoard::listKey, ShareBoard::encode(boards));
    }

    // The services capture the fixture and point at its suite, so the model must not outlive the
    // test that made it.
    std::unique_ptr<ShareModel> makeModel()
    {
        ShareModel::Services services;
        services.suite = suite_.get();
        // Logins are keyed by the board's name here. A name that is not in the table stands for a
        // board without a saved login.
        services.savedPassword = [this](const ShareBoard& board) -> std::optional<QString> {
            if (passwords_.contains(board.name))
                return passwords_.value(board.name);
            return std::nullopt;
        };
        services.exchange = [this](const ShareBoard& board, const QString& password,
                                const QJsonObject& request, ShareClient::Completion completion) {
            // Nothing is answered inside the call, so the model always gets its reply later, as it
            // would from a real connection.
            exchanges_.append({ board, password, request, std::move(completion) });
        };
        services.upload = [this](const QString& file, const QString& path, const ShareBoard&, qint64 port,
                              ShareUpload::Completion completion) {
            uploads_.append({ file, path, port, std::move(completion) });
        };
        services.temporaryDirectory = temporary_.path();
        auto model = std::make_unique<ShareModel>(services);
        // Counted and not just flagged, so that a share which reports its end twice would show.
        model->onDone = [this] { ++done_; };
        return model;
    }

    // A copy of a shared file, as the item loading makes it.
    QString copy(ShareModel& model, const QString& name)
    {
        // The folder comes from the model, which makes it the model's to remove later. An empty
        // string is returned if the folder or the file can't be made.
        const std::optional<QString> folder = model.makeCopyFolder();
        if (!folder)
            return {};
        QFile file(QDir(*folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("contents of " + name.toUtf8());
        model.addFile(file.fileName());
        return file.fileName();
    }

    // A model on Dune with its targets fetched and "lobby" chosen.
    std::unique_ptr<ShareModel> readyModel()
    {
        publish({ dune, arrakis });
        passwords_.insert("Dune", "pw");
        auto model = makeModel();
        model->loadTargets();
        // The exchange is taken out of the list and not just answered, so a test that posts next
        // finds its post at exchanges_[0].
        exchanges_.takeLast().completion(ShareOutcome::of(json(R"({"ok":true,"rooms":[{"room":"lobby"}]})")));
        // Chosen after the reply, because applying targets can itself set or clear the
        // destination.
        model->setDestination(room("lobby"));
        model->finishPreparing();
        return model;
    }

    // Members are destroyed in reverse order, so the suite goes before the folder that holds its
    // file.
    QTemporaryDir dir_;
    QTemporaryDir temporary_;
    std::unique_ptr<Defaults> suite_;
    QHash<QString, QString> passwords_;
    // Exchanges in the order the model asked for them. Tests that answer with takeFirst or
    // takeLast leave just the open ones here.
    QList<PendingExchange> exchanges_;
    QList<PendingUpload> uploads_;
    int done_ = 0;
};

TEST_F(ShareModelFixture, StartsOnTheRememberedBoardElseTheFirst)
{
    EXPECT_FALSE(makeModel()->board());
    publish({ dune, arrakis });
    EXPECT_EQ(makeModel()->board(), dune);
    ShareTarget::save(ShareTarget { arrakis.id, "#lobby" }, *suite_);
    EXPECT_EQ(makeModel()->board(), arrakis);
    // The saved id belongs to no published board, so the model falls back to the first one instead
    // of starting with none.
    ShareTarget::save(ShareTarget { QUuid::createUuid(), "#lobby" }, *suite_);
    EXPECT_EQ(makeModel()->board(), dune);
}

// A reply and the three lists it must give, in the board's order.
struct TargetsCase {
    const char* name;
    const char* reply;
    QList<ShareDestination> rooms;
    QList<ShareDestination> recent;
    QList<ShareDestination> people;
};

// googletest finds this overload by the type and prints the name in a failure message instead of
// the raw bytes of the struct.
void PrintTo(const TargetsCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ShareApplyTargets : public ShareModelFixture, public testing::WithParamInterface<TargetsCase> { };

TEST_P(ShareApplyTargets, FillsTheLists)
{
    publish({ dune });
    auto model = makeModel();
    // Handed over directly, without a fetch, so the table tests the reading of replies alone.
    model->applyTargets(json(GetParam().reply), dune);
    EXPECT_EQ(model->rooms(), GetParam().rooms);
    EXPECT_EQ(model->recent(), GetParam().recent);
    EXPECT_EQ(model->people(), GetParam().people);
    EXPECT_FALSE(model->loading());
}

// An element of the wrong type empties its whole list, as "games" does among the room objects and
// 3 among the dms. A room object without a name is dropped alone, and a topic that is not text is
// left out while its room stays. Someone in the conversations is taken out of the people: carol,
// bob and dave become carol and dave. In DmsNotAllText the conversations are void, so bob remains
// a person.
INSTANTIATE_TEST_SUITE_P(Table, ShareApplyTargets,
    testing::Values(
        TargetsCase { "Full",
            R"({"ok":true,"rooms":[{"room":"lobby","topic":"Hello"},{"room":"games"}],"dms":["bob"],"people":["carol","bob","dave"]})",
            { room("lobby", "Hello"), room("games") }, { person("bob") },
            { person("carol"), person("dave") } },
        TargetsCase { "TopicNotText", R"({"rooms":[{"room":"lobby","topic":7},{"topic":"no name"}]})",
            { room("lobby") }, {}, {} },
        TargetsCase { "RoomNotAnObject", R"({"rooms":[{"room":"lobby"},"games"]})", {}, {}, {} },
        TargetsCase { "DmsNotAllText", R"({"dms":["bob",3],"people":["bob"]})", {}, {}, { person("bob") } },
        TargetsCase { "PeopleNotAnArray", R"({"people":"bob"})", {}, {}, {} },
        // "é" as one code point in the conversations and as e + combining accent among the people.
        TargetsCase { "NamesComparedCanonically",
            "{\"dms\":[\"ren\\u00e9\"],\"people\":[\"rene\\u0301\",\"zoe\"]}", {},
            { person(QString::fromUtf8("ren\u00e9")) }, { person("zoe") } }),
    [](const testing::TestParamInfo<TargetsCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ShareModelFixture, RemembersTheDestinationOnlyOnItsOwnBoard)
{
    publish({ dune, arrakis });
    auto model = makeModel();
    // bob is a room and a conversation at once, so the mark in the saved target decides: @ stands
    // for a person and # for a room.
    const QJsonObject reply
        = json(R"({"ok":true,"rooms":[{"room":"bob"}],"dms":["bob"],"people":["carol"]})");

    ShareTarget::save(ShareTarget { dune.id, "@bob" }, *suite_);
    model->applyTargets(reply, dune);
    EXPECT_EQ(model->destination(), person("bob")) << "looked for in rooms, then conversations, then people";

    // The reply does have a room bob, so this target would match if the model did not compare the
    // board's id first.
    ShareTarget::save(ShareTarget { arrakis.id, "#bob" }, *suite_);
    model->applyTargets(reply, dune);
    EXPECT_EQ(model->destination(), person("bob")) << "another board's target leaves the choice alone";

    // The board matches but the name is in none of the lists, so the earlier choice of bob is
    // cleared and not kept.
    ShareTarget::save(ShareTarget { dune.id, "@gone" }, *suite_);
    model->applyTargets(reply, dune);
    EXPECT_FALSE(model->destination());
}

TEST_F(ShareModelFixture, CanPostNeedsABoardADestinationAndSomethingToSend)
{
    publish({ dune });
    auto model = makeModel();
    // Text, destination and finishPreparing are three changes, but canPost turns true at the last
    // one alone. The count of 1 shows that the signal follows the value and not each call.
    QSignalSpy changed(model.get(), &ShareModel::canPostChanged);
    model->setText("hello");
    EXPECT_FALSE(model->canPost()) << "no destination";
    model->setDestination(room("lobby"));
    EXPECT_FALSE(model->canPost()) << "still preparing";
    model->finishPreparing();
    EXPECT_TRUE(model->canPost());
    EXPECT_EQ(changed.count(), 1);
    // The last character is an em space, so white space beyond ASCII has to count as empty too.
    model->setText(" \n\t\u2003");
    EXPECT_FALSE(model->canPost()) << "white space only";
    copy(*model, "a.png");
    EXPECT_TRUE(model->canPost()) << "a file alone is enough";
    EXPECT_FALSE(makeModel()->canPost());
}

TEST_F(ShareModelFixture, WithoutASavedLoginNoFetchStartsAndTheReasonShows)
{
    publish({ dune });
    auto model = makeModel();
    model->loadTargets();
    EXPECT_TRUE(exchanges_.isEmpty());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(model->loadError(), "No saved login for Dune. Log in once in Tavren Terminal.");
}

TEST_F(ShareModelFixture, FetchAsksForTargetsAndReportsFailures)
{
    publish({ dune });
    passwords_.insert("Dune", "pw");
    auto model = makeModel();
    model->loadTargets();
    ASSERT_EQ(exchanges_.size(), 1);
    EXPECT_TRUE(model->loading());
    // The request holds no user name or password at this level. The password travels beside it as
    // an argument of its own.
    EXPECT_EQ(exchanges_[0].request, json(R"({"action":"targets"})"));
    EXPECT_EQ(exchanges_[0].password, "pw");
    exchanges_[0].completion(ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unsupported)));
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(model->loadError(), ShareFailure::unsupportedText());
}

// A fetch that was replaced changes nothing when it ends, whichever order the replies come in.
TEST_F(ShareModelFixture, StaleFetchesAreDropped)
{
    publish({ dune, arrakis });
    passwords_.insert("Dune", "pw");
    passwords_.insert("Arrakis", "pw2");
    auto model = makeModel();
    model->loadTargets();
    // Choosing another board starts a second fetch while the first is still open: exchange 0 asks
    // Dune and exchange 1 asks Arrakis.
    model->select(arrakis);
    ASSERT_EQ(exchanges_.size(), 2);
    exchanges_[1].completion(ShareOutcome::of(json(R"({"ok":true,"rooms":[{"room":"spice"}]})")));
    // Dune's reply comes last, so a model that took whatever arrived most recently would end up
    // showing "sand" for Arrakis.
    exchanges_[0].completion(ShareOutcome::of(json(R"({"ok":true,"rooms":[{"room":"sand"}]})")));
    EXPECT_EQ(model->rooms(), QList { room("spice") });
    EXPECT_FALSE(model->loading());

    passwords_.remove("Dune");
    // Arrakis is still the chosen board, so this opens one more fetch with "pw2". Selecting Dune
    // adds none, which leaves that fetch as the last in the list.
    model->loadTargets();
    model->select(dune); // no saved login: the running fetch is dropped and loading ends at once
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(model->loadError(), ShareFailure::noSavedLoginText("Dune"));
    exchanges_.last().completion(ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable)));
    EXPECT_EQ(model->loadError(), ShareFailure::noSavedLoginText("Dune"));
    EXPECT_TRUE(model->rooms().isEmpty());
}

TEST_F(ShareModelFixture, ChoosingTheChosenBoardDoesNothing)
{
    auto model = readyModel();
    const qsizetype before = exchanges_.size();
    // A real change of board would fetch again and so add an exchange.
    model->select(dune);
    EXPECT_EQ(exchanges_.size(), before);
    EXPECT_EQ(model->destination(), room("lobby"));
}

// "Post" is enabled, so a missing login must not do nothing silently.
TEST_F(ShareModelFixture, PostWithoutASavedLoginSaysWhy)
{
    auto model = readyModel();
    model->setText("hi");
    // The login is removed after the targets were fetched with it, so post must look it up again
    // and not reuse the earlier password.
    passwords_.clear();
    model->post();
    EXPECT_FALSE(model->posting());
    EXPECT_EQ(model->postError(), "No saved login for Dune. Log in once in Tavren Terminal.");
    EXPECT_EQ(exchanges_.size(), 0);
}

TEST_F(ShareModelFixture, PostRequestNamesTheDestinationAndTheFiles)
{
    // Just the last part of each path is sent, and the line break in "b\nc.txt" becomes an
    // underscore. The room's topic stays out of the request.
    const QJsonObject toRoom
        = ShareModel::postRequest(room("lobby", "Hello"), "hi", { "/tmp/x/a.png", "/tmp/y/b\nc.txt" });
    EXPECT_EQ(toRoom, json(R"({"action":"post","body":"hi","files":["a.png","b_c.txt"],"room":"lobby"})"));
    // A person goes under "dm" in place of "room", and an empty file list is still sent as an
    // array.
    EXPECT_EQ(ShareModel::postRequest(person("bob"), "", {}),
        json(R"({"action":"post","body":"","files":[],"dm":"bob"})"));
}

// The number of files shared, the board's reply to the post, and how many uploads must start from
// it.
struct PairingCase {
    const char* name;
    int files;
    const char* reply;
    int uploads;
};

void PrintTo(const PairingCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ShareUploadPairing : public ShareModelFixture, public testing::WithParamInterface<PairingCase> { };

TEST_P(ShareUploadPairing, FileGoesToThePathOfItsIndex)
{
    auto model = readyModel();
    model->setText("  look at these \n");
    QStringList copies;
    for (int n = 0; n < GetParam().files; ++n)
        copies << copy(*model, QString("file%1.png").arg(n));
    model->post();
    ASSERT_EQ(exchanges_.size(), 1);
    EXPECT_EQ(exchanges_[0].request.value("body"), "look at these");
    exchanges_[0].completion(ShareOutcome::of(json(GetParam().reply)));
    for (int n = 0; n < GetParam().uploads; ++n) {
        // Uploads run one at a time: with n answered there are exactly n + 1 in the list, and the
        // next starts when this one reports success.
        ASSERT_EQ(uploads_.size(), n + 1);
        EXPECT_EQ(uploads_[n].file, copies[n]);
        EXPECT_EQ(uploads_[n].path, QString("/u/%1").arg(n));
        EXPECT_EQ(uploads_[n].port, 8443);
        uploads_[n].completion(std::nullopt);
    }
    EXPECT_EQ(uploads_.size(), GetParam().uploads);
    EXPECT_EQ(done_, 1);
    EXPECT_TRUE(model->posting()) << "the request ends";
    // The destination is remembered once the share has gone through;
    // FailedUploadStopsTheRestAndKeepsEverything checks that a failed one saves nothing.
    EXPECT_EQ(ShareTarget::load(*suite_), (ShareTarget { dune.id, "#lobby" }));
    for (const QString& path : copies)
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << "copies removed";
}

// The shorter of the two lists decides: three files with two paths give two uploads, and one file
// with two paths gives one. A port sent as text, a port of 8443.5 or a path that is not text gives
// no uploads, yet the share still ends as done and the copies go.
INSTANTIATE_TEST_SUITE_P(Table, ShareUploadPairing,
    testing::Values(
        PairingCase { "MoreFilesThanPaths", 3, R"({"ok":true,"https":8443,"uploads":["/u/0","/u/1"]})", 2 },
        PairingCase { "MorePathsThanFiles", 1, R"({"ok":true,"https":8443,"uploads":["/u/0","/u/1"]})", 1 },
        PairingCase { "NoIntegerPort", 2, R"({"ok":true,"https":"8443","uploads":["/u/0","/u/1"]})", 0 },
        PairingCase { "FractionalPort", 2, R"({"ok":true,"https":8443.5,"uploads":["/u/0","/u/1"]})", 0 },
        PairingCase { "UploadsNotAllText", 2, R"({"ok":true,"https":8443,"uploads":["/u/0",1]})", 0 }),
    [](const testing::TestParamInfo<PairingCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ShareModelFixture, FailedUploadStopsTheRestAndKeepsEverything)
{
    auto model = readyModel();
    const QStringList copies { copy(*model, "a.png"), copy(*model, "b.png"), copy(*model, "c.png") };
    model->post();
    const QJsonObject reply = json(R"({"ok":true,"https":8443,"uploads":["/u/0","/u/1","/u/2"]})");
    exchanges_.takeLast().completion(ShareOutcome::of(reply));
    // Each answered upload leaves the list, so an empty list after the second one proves that
    // c.png was never started.
    uploads_.takeFirst().completion(std::nullopt);
    uploads_.takeFirst().completion(
        ShareFailure::of(ShareFailure::Kind::refused, ShareFailure::notTakenText("b.png")));
    EXPECT_TRUE(uploads_.isEmpty());
    EXPECT_FALSE(model->posting());
    EXPECT_TRUE(model->canPost());
    EXPECT_EQ(model->postError(), "The board didn't take b.png.");
    // Nothing may be remembered from a share that did not go through, although the post itself was
    // accepted and a.png was taken.
    EXPECT_FALSE(ShareTarget::load(*suite_));
    EXPECT_EQ(done_, 0);
    for (const QString& path : copies)
        EXPECT_TRUE(QFileInfo::exists(path));

    model->post(); // the whole message and every file once more
    ASSERT_EQ(exchanges_.size(), 1);
    EXPECT_EQ(exchanges_[0].request.value("files").toArray().size(), 3);
    EXPECT_FALSE(model->postError());
}

TEST_F(ShareModelFixture, FailedPostKeepsTheCopiesAndTheDestination)
{
    auto model = readyModel();
    const QString copied = copy(*model, "a.png");
    model->post();
    // The board's own words "login failed" are swapped for a sentence meant for the user.
    exchanges_.takeLast().completion(
        ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::refused, "login failed")));
    EXPECT_EQ(model->postError(), ShareFailure::loginFailedText());
    EXPECT_FALSE(model->posting());
    EXPECT_EQ(model->destination(), room("lobby"));
    EXPECT_TRUE(QFileInfo::exists(copied));
}

// Only the folders the model made for copies are removed, never the folder of a file it was handed.
TEST_F(ShareModelFixture, RemovesOnlyTheFoldersItMade)
{
    publish({ dune });
    auto model = makeModel();
    QTemporaryDir users;
    QFile own(users.filePath("holiday.png"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    model->addFile(own.fileName());
    const QString copied = copy(*model, "b.png");
    // Lies in the temporary folder itself, next to the model's copy folders. It would be lost if
    // cancel cleared that whole folder.
    QFile beside(QDir(temporary_.path()).filePath("other.txt"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();

    bool cancelled = false;
    model->onCancel = [&] { cancelled = true; };
    model->cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(QFileInfo::exists(own.fileName()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copied).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(beside.fileName()));
    EXPECT_TRUE(QFileInfo::exists(temporary_.path()));
}

TEST_F(ShareModelFixture, CopyFoldersArePrivate)
{
    publish({ dune });
    auto model = makeModel();
    const std::optional<QString> folder = model->makeCopyFolder();
    ASSERT_TRUE(folder);
    // The copy folder sits directly in the temporary folder the services name. Both sides are made
    // absolute so that they compare in one form.
    EXPECT_EQ(QFileInfo(*folder).absolutePath(), QFileInfo(temporary_.path()).absoluteFilePath());
    // Shared files can be personal, so the group and other users may not read here, and other
    // users may not write.
    EXPECT_EQ(QFile::permissions(*folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

} // namespace
} // namespace tavren

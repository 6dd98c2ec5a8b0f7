// tavren-share-probe: the share program's work from the command line, before its window exists.
//
//   tavren-share-probe boards
//   tavren-share-probe targets [--board NAME|ID]
//   tavren-share-probe post [--board NAME|ID] (--room ROOM | --dm USER | --last) [--text TEXT] [FILE...]
//   common options: --ca FILE (trust only these anchors instead of the system's), --debug
//
// It reads the boards the application published in the shared suite, finds the board's saved login in the
// keyring, asks the board in share mode for its rooms and people, posts, uploads the files over HTTPS and
// remembers the destination, exactly as the share program does.  Files are copied first, as shared items
// are, and the copies removed after the post.  Exit status: 0 done, 1 failed or nothing to do, 2 usage.
#include "share/ShareModel.h"
#include "share/ShareTarget.h"

#include "connections/CertificateTrust.h"
#include "favorites/Favorite.h"

#include "TavrenANSI/Log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

namespace {

using namespace tavren;

// std::endl flushes each line, so a script reading a pipe sees it as soon as it is printed.
void print(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

void fail(const QString& line)
{
    std::cerr << line.toStdString() << std::endl;
}

// Four tab-separated fields: id, name, address, username. The TLS mark shares the address field,
// as in "host:2323 tls", so the field count stays the same for both kinds of board.
QString describe(const ShareBoard& board)
{
    return Favorite::idText(board.id) + u'\t' + board.name + u'\t' + board.host + u':'
        + QString::number(board.port) + (board.usesTLS ? QStringLiteral(" tls") : QString()) + u'\t'
        + board.username;
}

// The first match in list order wins, so of two boards with one name the later can only be reached
// by its id. Names must match in case; for the id the wanted text is upper-cased first, or parsed
// as a UUID.
std::optional<ShareBoard> findBoard(const QList<ShareBoard>& boards, const QString& wanted)
{
    for (const ShareBoard& board : boards) {
        if (board.name == wanted || Favorite::idText(board.id) == wanted.toUpper()
            || board.id == QUuid::fromString(wanted))
            return board;
    }
    return std::nullopt;
}

// The first field of each line tells its kind. A room line has a third field only when the room
// has a topic. The destination is printed as an id, with its "#" or "@", while the other lines
// carry bare names.
void printTargets(const ShareModel& model)
{
    for (const ShareDestination& room : model.rooms())
        print(QStringLiteral("room\t") + room.name + (room.detail ? u'\t' + *room.detail : QString()));
    for (const ShareDestination& person : model.recent())
        print(QStringLiteral("recent\t") + person.name);
    for (const ShareDestination& person : model.people())
        print(QStringLiteral("person\t") + person.name);
    if (model.destination())
        print(QStringLiteral("destination\t") + model.destination()->id());
}

// Looks through rooms, recent people and then all people, and returns the first match, so a person
// in both lists comes from the recent one. The comparison goes through sameName(), so an accented
// name typed in another normal form is still found.
std::optional<ShareDestination> destinationById(const ShareModel& model, const QString& id)
{
    for (const QList<ShareDestination>* list : { &model.rooms(), &model.recent(), &model.people() }) {
        for (const ShareDestination& destination : *list) {
            if (ShareDestination::sameName(destination.id(), id))
                return destination;
        }
    }
    return std::nullopt;
}

// Copies a file into a folder of the model's own, as the share program copies a shared item.
bool addCopy(ShareModel& model, const QString& path)
{
    const std::optional<QString> folder = model.makeCopyFolder();
    if (!folder)
        return false;
    // QFile::copy doesn't overwrite: a file of that name already in the folder makes it return
    // false. The && keeps a failed copy from being added, and the comma drops addFile()'s result,
    // so true means only that the copy was made.
    return QFile::copy(path, QDir(*folder).filePath(QFileInfo(path).fileName()))
        && (model.addFile(QDir(*folder).filePath(QFileInfo(path).fileName())), true);
}

// Takes one ShareModel through one command. start() either settles the command at once or leaves
// signal handlers behind; from then on the end of loading leads to targetsArrived() and, for a
// post, to post(), and each way out calls QCoreApplication::exit(). The parser and the temporary
// folder belong to main() and must outlive this object.
class Probe {
public:
    Probe(QCommandLineParser& options, QTemporaryDir& temporary)
        : options_(options)
    {
        ShareModel::Services services;
        services.temporaryDirectory = temporary.path();
        model_ = std::make_unique<ShareModel>(services);
        model_->onDone = [] {
            print(QStringLiteral("posted"));
            QCoreApplication::exit(0);
        };
    }

    // Returns the exit status when the command is already settled, or -1 when the event loop has
    // to run for it.
    int start(const QString& command)
    {
        if (command == QLatin1String("boards")) {
            for (const ShareBoard& board : model_->boards())
                print(describe(board));
            // No boards prints nothing and gives status 1, so a script can tell by the status
            // alone.
            return model_->boards().isEmpty() ? 1 : 0;
        }
        // Without --board the model's own choice stands.
        std::optional<ShareBoard> board = model_->board();
        if (options_.isSet("board")) {
            board = findBoard(model_->boards(), options_.value("board"));
            if (!board) {
                fail(QStringLiteral("No published board ") + options_.value("board"));
                return 1;
            }
        }
        if (!board) {
            fail(QStringLiteral("The application has published no boards."));
            return 1;
        }
        // Both handlers are connected before loading begins, so that no change is missed. The
        // signal doesn't say which way it changed, hence the look at loading().
        QObject::connect(model_.get(), &ShareModel::loadingChanged, [this, command] {
            if (!model_->loading())
                targetsArrived(command);
        });
        // A change to "no error" passes without effect; only an error that is set ends the
        // program.
        QObject::connect(model_.get(), &ShareModel::postErrorChanged, [this] {
            if (model_->postError()) {
                fail(*model_->postError());
                QCoreApplication::exit(1);
            }
        });
        if (model_->board() == board)
            model_->loadTargets();
        else
            model_->select(*board);
        // Both branches above must have begun loading by the time they return. If nothing is under
        // way, no later signal would end the event loop, so the failure is reported here instead.
        if (!model_->loading()) {
            fail(model_->loadError().value_or(QStringLiteral("Nothing was fetched.")));
            return 1;
        }
        return -1; // runs on
    }

private:
    // Only "targets" and "post" get here: main() refuses unknown commands and start() settles
    // "boards" itself. What isn't "targets" is therefore a post.
    void targetsArrived(const QString& command)
    {
        if (model_->loadError()) {
            fail(*model_->loadError());
            QCoreApplication::exit(1);
            return;
        }
        if (command == QLatin1String("targets")) {
            printTargets(*model_);
            QCoreApplication::exit(0);
            return;
        }
        post();
    }

    void post()
    {
        // main() has made sure that exactly one of --room, --dm and --last is set, so with --last
        // neither branch runs and the model keeps the destination it has. The prefix is added
        // here: --room lobby looks for "#lobby", and a name typed with its own "#" would be sought
        // as "##lobby".
        if (options_.isSet("room"))
            model_->setDestination(destinationById(*model_, u'#' + options_.value("room")));
        else if (options_.isSet("dm"))
            model_->setDestination(destinationById(*model_, u'@' + options_.value("dm")));
        // Empty when the name wasn't found, and also for --last when the model holds no
        // destination.
        if (!model_->destination()) {
            fail(QStringLiteral("The board lists no such room or person."));
            QCoreApplication::exit(1);
            return;
        }
        model_->setText(options_.value("text"));
        // The first positional argument is the command itself, so "post a.png b.png" gives a.png
        // and b.png. One failed copy ends the run before anything is posted.
        for (const QString& file : options_.positionalArguments().mid(1)) {
            if (!addCopy(*model_, file)) {
                fail(QStringLiteral("Couldn't copy ") + file);
                QCoreApplication::exit(1);
                return;
            }
        }
        model_->finishPreparing();
        if (!model_->canPost()) {
            fail(QStringLiteral("Nothing to post."));
            QCoreApplication::exit(1);
            return;
        }
        // The outcome arrives later, through onDone or postErrorChanged, and either one ends the
        // event loop.
        model_->post();
    }

    QCommandLineParser& options_;
    std::unique_ptr<ShareModel> model_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("The share program's core from the command line."));
    options.addPositionalArgument(QStringLiteral("command"), QStringLiteral("boards, targets or post"));
    options.addOption(
        { QStringLiteral("board"), QStringLiteral("The board, by name or id."), QStringLiteral("board") });
    options.addOption(
        { QStringLiteral("room"), QStringLiteral("Post to this room."), QStringLiteral("room") });
    options.addOption(
        { QStringLiteral("dm"), QStringLiteral("Post to this person."), QStringLiteral("user") });
    options.addOption({ QStringLiteral("last"), QStringLiteral("Post where the last share went.") });
    options.addOption({ QStringLiteral("text"), QStringLiteral("The message."), QStringLiteral("text") });
    options.addOption({ QStringLiteral("ca"), QStringLiteral("Trust only the certificates of this file."),
        QStringLiteral("file") });
    options.addOption({ QStringLiteral("debug"), QStringLiteral("Write the debug log to standard output.") });
    // process() ends the program itself on an unknown option, so the checks below deal only with
    // commands and combinations.
    options.process(application);

    const QStringList positional = options.positionalArguments();
    // value(0) yields an empty string when no argument was given, which matches no command and so
    // leads to the usage text.
    const QString command = positional.value(0);
    const bool known = command == QLatin1String("boards") || command == QLatin1String("targets")
        || command == QLatin1String("post");
    // Counts the options that are set: --room with --dm gives 2 and none gives 0, and both are
    // turned away for a post.
    const bool oneDestination
        = int(options.isSet("room")) + int(options.isSet("dm")) + int(options.isSet("last")) == 1;
    // Only a post takes files, so "boards x", with two positional arguments, is a usage error.
    if (!known || (command == QLatin1String("post") && !oneDestination)
        || (command != QLatin1String("post") && positional.size() > 1)) {
        std::cerr << "usage: tavren-share-probe boards | targets [--board B] | post [--board B] "
                     "(--room R | --dm U | --last) [--text T] [FILE...]\n";
        return 2;
    }
    if (options.isSet("debug"))
        Log::setDebugLogging(true);
    // Set before the Probe exists, and so before it can open a connection.
    if (options.isSet("ca"))
        CertificateTrust::shared().setTrustAnchors(QSslCertificate::fromPath(options.value("ca")));

    // Declared before the probe and so destroyed after it: the folder and the copies in it are
    // removed only when the model is gone.
    QTemporaryDir temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("tavren-share-XXXXXX")));
    if (!temporary.isValid()) {
        std::cerr << "no temporary folder\n";
        return 1;
    }
    Probe probe(options, temporary);
    // A settled command returns its status from main() directly, because QCoreApplication::exit()
    // has no effect before exec() runs.
    const int early = probe.start(command);
    if (early >= 0)
        return early;
    return application.exec();
}

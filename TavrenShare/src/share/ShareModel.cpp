/*
 * Carries one share request from choosing a board to the finished post. `loadTargets` and `post`
 * both go through `runExchange`, whose completion comes back in `finishFetch` or `finishPost`. A
 * fetch result is checked against `fetchGeneration_`, while a post works on the board, destination
 * and files captured when it started. After an accepted post `uploadNext` sends the files one
 * after another, and the request ends in `completePost` or `failPost`. The field setters signal
 * real changes, and those that `canPost` depends on also call `updateCanPost`.
 */
#include "share/ShareModel.h"

#include "share/ShareTarget.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

namespace tavren {

namespace {

// The strings of an array that holds strings only; none otherwise.
std::optional<QStringList> stringsOf(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) {
        // One wrong element spoils the whole array: ["ann", 7] gives none, not ["ann"]. An empty
        // array is valid and gives an empty list.
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

// An element that is no object discards the whole list, but an object without a string "room" is
// merely skipped. So [{"room":"a"}, {"topic":"x"}, {"room":"b","topic":5}] gives a and b, both
// without a topic, while [{"room":"a"}, 3] gives nothing.
QList<ShareDestination> roomsOf(const QJsonValue& value)
{
    QList<ShareDestination> rooms;
    if (!value.isArray())
        return rooms;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return {};
        const QJsonObject room = element.toObject();
        const QJsonValue name = room.value(QLatin1String("room"));
        if (!name.isString())
            continue;
        const QJsonValue topic = room.value(QLatin1String("topic"));
        rooms.append({ ShareDestination::Kind::room, name.toString(),
            topic.isString() ? std::optional<QString>(topic.toString()) : std::nullopt });
    }
    return rooms;
}

QList<ShareDestination> peopleOf(const QStringList& names)
{
    QList<ShareDestination> people;
    people.reserve(names.size());
    for (const QString& name : names)
        people.append({ ShareDestination::Kind::person, name, std::nullopt });
    return people;
}

// Compares by `ShareDestination::sameName`, the same rule `findById` uses, so filtering and
// finding agree on what one name is.
bool containsName(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(),
        [&](const QString& each) { return ShareDestination::sameName(each, name); });
}

// Compares whole ids, the form `completePost` saves, and returns the first match in list order.
std::optional<ShareDestination> findById(const QList<ShareDestination>& list, const QString& id)
{
    for (const ShareDestination& destination : list) {
        if (ShareDestination::sameName(destination.id(), id))
            return destination;
    }
    return std::nullopt;
}

// An integral JSON number, such as a port; none for 8443.5 or "8443".
std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // A number that is not integral, or does not fit, comes back as -1 and then differs from
    // `number`: 8443.5 gives -1 and so none. A real -1 passes here and is turned down later by the
    // port range check in `ShareUpload::uploadUrl`.
    const qint64 integer = value.toInteger(-1);
    if (static_cast<double>(integer) != number)
        return std::nullopt;
    return integer;
}

QString trimmedBody(const QString& text)
{
    // QString::trimmed takes the Unicode white space, line breaks included.
    return text.trimmed();
}

} // namespace

// Chooses the board of the last post if it is still in the list, else the first one, else none.
// Nothing is fetched here; `loadTargets` has to be called for that.
ShareModel::ShareModel(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
    boards_ = ShareBoard::loadAll(suite());
    const std::optional<ShareTarget> remembered = ShareTarget::load(suite());
    if (remembered) {
        for (const ShareBoard& each : boards_) {
            if (each.id == remembered->boardID) {
                board_ = each;
                break;
            }
        }
    }
    if (!board_ && !boards_.isEmpty())
        board_ = boards_.first();
    // False at this point, because no destination is set and `preparing_` starts true.
    canPost_ = canPost();
}

ShareModel::~ShareModel() = default;

Defaults& ShareModel::suite() const
{
    return services_.suite ? *services_.suite : ShareBoard::sharedDefaults();
}

std::optional<QString> ShareModel::passwordOf(const ShareBoard& board) const
{
    return services_.savedPassword ? services_.savedPassword(board) : board.savedPassword();
}

// A supplied `exchange` replaces the client completely, so the trust and scheduler services do not
// reach it. The completions passed in hold a bare `this`, so a supplied exchange must not call
// back once the model is gone; the model's own client is its child and goes with it.
void ShareModel::runExchange(const ShareBoard& board, const QString& password, const QJsonObject& request,
    ShareClient::Completion completion)
{
    if (services_.exchange) {
        services_.exchange(board, password, request, std::move(completion));
        return;
    }
    auto* client = new ShareClient(board, this);
    if (services_.trust)
        client->setCertificateTrust(services_.trust);
    if (services_.scheduler)
        client->setScheduler(services_.scheduler);
    client->run(password, request, [client, completion = std::move(completion)](const ShareOutcome& outcome) {
        // Deferred, because the client may still be on the call stack while its completion runs.
        client->deleteLater();
        completion(outcome);
    });
}

// The counterpart of `runExchange` for one file. No scheduler is passed on, since ShareUpload
// relies on the network layer's transfer time-out.
void ShareModel::runUpload(const QString& filePath, const QString& path, const ShareBoard& board, qint64 port,
    ShareUpload::Completion completion)
{
    if (services_.upload) {
        services_.upload(filePath, path, board, port, std::move(completion));
        return;
    }
    auto* upload = new ShareUpload(filePath, path, board, port, this);
    if (services_.trust)
        upload->setCertificateTrust(services_.trust);
    upload->start([upload, completion = std::move(completion)](const std::optional<ShareFailure>& failure) {
        upload->deleteLater();
        completion(failure);
    });
}

// --- Published fields ------------------------------------------------------------------------------------

bool ShareModel::canPost() const
{
    // Blank text is enough when there are files: "  \n" with one file can be posted, the same text
    // without files cannot.
    return board_ && destination_ && !preparing_ && !posting_
        && (!trimmedBody(text_).isEmpty() || !files_.isEmpty());
}

// `canPost_` is just the last announced value, kept to detect a change. The getter computes
// afresh, so it is right even before the signal goes out.
void ShareModel::updateCanPost()
{
    const bool now = canPost();
    if (now == canPost_)
        return;
    canPost_ = now;
    emit canPostChanged();
}

// Leaves the destination alone; `select` clears it, since a room of one board means nothing on
// another.
void ShareModel::setBoard(const std::optional<ShareBoard>& board)
{
    if (board == board_)
        return;
    board_ = board;
    emit boardChanged();
    updateCanPost();
}

void ShareModel::setDestination(const std::optional<ShareDestination>& destination)
{
    if (destination == destination_)
        return;
    destination_ = destination;
    emit destinationChanged();
    updateCanPost();
}

void ShareModel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
    updateCanPost();
}

// Each list is compared and signalled separately, so a slot on `roomsChanged` still sees the old
// `recent_` and `people_`.
void ShareModel::setLists(
    QList<ShareDestination> rooms, QList<ShareDestination> recent, QList<ShareDestination> people)
{
    if (rooms != rooms_) {
        rooms_ = std::move(rooms);
        emit roomsChanged();
    }
    if (recent != recent_) {
        recent_ = std::move(recent);
        emit recentChanged();
    }
    if (people != people_) {
        people_ = std::move(people);
        emit peopleChanged();
    }
}

void ShareModel::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit loadingChanged();
}

void ShareModel::setLoadError(const std::optional<QString>& error)
{
    if (error == loadError_)
        return;
    loadError_ = error;
    emit loadErrorChanged();
}

// `posting_` is part of `canPost`, so starting a post withdraws the offer to post and a failure
// brings it back.
void ShareModel::setPosting(bool posting)
{
    if (posting == posting_)
        return;
    posting_ = posting;
    emit postingChanged();
    updateCanPost();
}

void ShareModel::setPostError(const std::optional<QString>& error)
{
    if (error == postError_)
        return;
    postError_ = error;
    emit postErrorChanged();
}

// --- Shared items ----------------------------------------------------------------------------------------

std::optional<QString> ShareModel::makeCopyFolder()
{
    // With an empty directory the path below would be relative, and the folder would land in the
    // current working directory.
    if (services_.temporaryDirectory.isEmpty())
        return std::nullopt;
    // A fresh UUID names the folder, the form in which the picture preparation knows a copy's folder.
    const QString folder = QDir(services_.temporaryDirectory)
                               .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Makes a single level and fails if the folder exists or its parent is missing. The owner-only
    // permissions keep the copies from other users.
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    // Recorded only after the folder was really made, so removal has no entry for a folder that
    // was there before.
    madeFolders_.append(folder);
    return folder;
}

// The order of adding matters: a file's position picks its upload path in `uploadNext`. Paths are
// not compared, so adding one twice sends it twice.
void ShareModel::addFile(const QString& path)
{
    files_.append(path);
    emit filesChanged();
    updateCanPost();
}

// Works once: `preparing_` starts true and nothing sets it again, so later calls have no effect.
void ShareModel::finishPreparing()
{
    if (!preparing_)
        return;
    preparing_ = false;
    emit preparingChanged();
    updateCanPost();
}

bool ShareModel::isMadeFolder(const QString& folder) const
{
    // Only a real folder (not a link) directly inside the private temporary directory.
    const QFileInfo info(folder);
    // `isDir` follows links, so a link to a folder would pass without the second test.
    if (!info.isDir() || info.isSymLink())
        return false;
    // Both sides are resolved through links, so a temporary directory reached by way of a link
    // still matches. A missing directory resolves to empty text, which the check below turns down.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString temporary = QFileInfo(services_.temporaryDirectory).canonicalFilePath();
    return !temporary.isEmpty() && parent == temporary;
}

void ShareModel::removeTemporaryCopies()
{
    // The list is emptied first, so a second call finds nothing to do. A folder that fails the
    // check stays on disk and is forgotten. `files_` keeps its paths, so this belongs at the end
    // of a request.
    for (const QString& folder : std::exchange(madeFolders_, {})) {
        if (isMadeFolder(folder))
            QDir(folder).removeRecursively();
    }
}

// --- Fetching rooms and people ---------------------------------------------------------------------------

void ShareModel::cancelLoad()
{
    // The running exchange is not stopped; its number just no longer matches. `loading_` keeps its
    // value, which is for the caller to settle.
    ++fetchGeneration_;
}

void ShareModel::loadTargets()
{
    // Comes before every return, so an older fetch cannot overwrite the state set here. If fetch 4
    // is running, this makes the number 5, and the reply carrying 4 is dropped in `finishFetch`.
    cancelLoad();
    setLists({}, {}, {});
    setLoadError(std::nullopt);
    if (!board_) {
        setLoading(false);
        return;
    }
    const std::optional<QString> password = passwordOf(*board_);
    if (!password) {
        setLoading(false);
        setLoadError(ShareFailure::noSavedLoginText(board_->name));
        return;
    }
    setLoading(true);
    const quint64 generation = fetchGeneration_;
    const ShareBoard board = *board_;
    const QJsonObject request { { QStringLiteral("action"), QStringLiteral("targets") } };
    runExchange(board, *password, request,
        [this, generation, board](const ShareOutcome& outcome) { finishFetch(generation, board, outcome); });
}

void ShareModel::finishFetch(quint64 generation, const ShareBoard& board, const ShareOutcome& outcome)
{
    if (generation != fetchGeneration_)
        return; // replaced meanwhile: the newer fetch, or the saved-login message, owns the state
    if (outcome.succeeded()) {
        applyTargets(outcome.reply, board);
        return;
    }
    // Set before loading ends, so a slot on `loadingChanged` already finds the error.
    setLoadError(outcome.failure->description());
    setLoading(false);
}

// Missing or malformed lists count as empty rather than as an error.
void ShareModel::applyTargets(const QJsonObject& reply, const ShareBoard& fetched)
{
    QList<ShareDestination> rooms = roomsOf(reply.value(QLatin1String("rooms")));
    const QStringList dms = stringsOf(reply.value(QLatin1String("dms"))).value_or(QStringList());
    QStringList others = stringsOf(reply.value(QLatin1String("people"))).value_or(QStringList());
    // Keeps a person out of `people` who is already in `recent`: "dms" ["ann"] with "people"
    // ["ann", "bob"] leaves just bob there.
    others.removeIf([&](const QString& name) { return containsName(dms, name); });
    setLists(std::move(rooms), peopleOf(dms), peopleOf(others));

    // The target is read again here, not kept from construction. If it belongs to this board, the
    // destination is set even when nothing was found, which clears it; for another board the
    // present destination stays.
    if (const std::optional<ShareTarget> remembered = ShareTarget::load(suite());
        remembered && remembered->boardID == fetched.id) {
        std::optional<ShareDestination> found = findById(rooms_, remembered->target);
        if (!found)
            found = findById(recent_, remembered->target);
        if (!found)
            found = findById(people_, remembered->target);
        setDestination(found);
    }
    setLoading(false);
}

void ShareModel::select(const ShareBoard& board)
{
    if (board_ && *board_ == board)
        return;
    // The order matters: `loadTargets` reads `board_`, and `applyTargets` may leave the
    // destination untouched, so the old board's room has to go first.
    setBoard(board);
    setDestination(std::nullopt);
    loadTargets();
}

// --- Posting ---------------------------------------------------------------------------------------------

QJsonObject ShareModel::postRequest(
    const ShareDestination& destination, const QString& body, const QStringList& files)
{
    // Bare names without folders, in the order of `files`, and spelled as the upload's
    // "X-Filename" will spell them.
    QJsonArray names;
    for (const QString& file : files)
        names.append(ShareUpload::wireName(QFileInfo(file).fileName()));
    QJsonObject request { { QStringLiteral("action"), QStringLiteral("post") },
        { QStringLiteral("body"), body }, { QStringLiteral("files"), names } };
    // Exactly one of the two keys is sent, with the plain name rather than the id: room lobby
    // gives "room":"lobby".
    request.insert(
        destination.kind == ShareDestination::Kind::person ? QStringLiteral("dm") : QStringLiteral("room"),
        destination.name);
    return request;
}

// Checks just the board and the destination. Preparing, posting and an empty message are covered
// by `canPost`, which a caller consults first.
void ShareModel::post()
{
    if (!board_ || !destination_)
        return;
    const std::optional<QString> password = passwordOf(*board_);
    if (!password) {
        // "Post" was offered, so the user learns why nothing happens.
        setPostError(ShareFailure::noSavedLoginText(board_->name));
        return;
    }
    // Set before the exchange starts, because a supplied one may call back at once and its result
    // must not be overwritten.
    setPosting(true);
    setPostError(std::nullopt);
    const ShareBoard board = *board_;
    const ShareDestination destination = *destination_;
    const QStringList files = files_;
    runExchange(board, *password, postRequest(destination, trimmedBody(text_), files),
        [this, board, destination, files](
            const ShareOutcome& outcome) { finishPost(board, destination, files, outcome); });
}

void ShareModel::finishPost(const ShareBoard& board, const ShareDestination& destination,
    const QStringList& files, const ShareOutcome& outcome)
{
    if (!outcome.succeeded()) {
        failPost(outcome.failure->description());
        return;
    }
    const QStringList paths
        = stringsOf(outcome.reply.value(QLatin1String("uploads"))).value_or(QStringList());
    // Without an integral port nothing is uploaded and the post counts as complete. An integer out
    // of range, such as 0, goes on and fails in the first upload.
    const std::optional<qint64> port = integerOf(outcome.reply.value(QLatin1String("https")));
    if (!port) {
        completePost(board, destination);
        return;
    }
    uploadNext(board, destination, files, paths, *port, 0);
}

void ShareModel::uploadNext(const ShareBoard& board, const ShareDestination& destination,
    const QStringList& files, const QStringList& paths, qint64 port, qsizetype index)
{
    // File i goes to path i; files without a path stay behind.
    if (index >= files.size() || index >= paths.size()) {
        completePost(board, destination);
        return;
    }
    // The next upload starts from this one's completion, so one runs at a time and the first
    // failure ends the chain. With three files and two paths, indexes 0 and 1 are sent and index 2
    // completes the post.
    runUpload(files.at(index), paths.at(index), board, port,
        [this, board, destination, files, paths, port, index](const std::optional<ShareFailure>& failure) {
            if (failure) {
                failPost(failure->description());
                return;
            }
            uploadNext(board, destination, files, paths, port, index + 1);
        });
}

void ShareModel::failPost(const QString& message)
{
    // The copies stay, so that posting again sends everything once more.
    setPosting(false);
    setPostError(message);
}

void ShareModel::completePost(const ShareBoard& board, const ShareDestination& destination)
{
    // Saves the destination that was posted to, which may differ from the one selected by now.
    ShareTarget::save(ShareTarget { board.id, destination.id() }, suite());
    removeTemporaryCopies();
    // `posting` stays true: the request ends here.
    onDone();
}

void ShareModel::cancel()
{
    cancelLoad();
    removeTemporaryCopies();
    onCancel();
}

} // namespace tavren

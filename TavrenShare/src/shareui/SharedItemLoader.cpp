/*
 * Works through a queue of batches as a small state machine on the loader's own thread. step deals
 * with texts and refusals at once but returns when an item needs the worker thread or the picture
 * preparer; finishItem or skipAfterWaiting then calls it again. Texts and files gather in the
 * batch and reach the model only in finishBatch, after the last item. The work sent to the other
 * thread uses values copied for it, so the queue needs no lock.
 */
#include "shareui/SharedItemLoader.h"

#include "share/ShareModel.h"

#include "chat/ui/ChatPicturePreparer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// 1 MiB, which is also the most that is copied between two looks at the stop flag.
constexpr qint64 copyPiece = 1 << 20;

// Empty when the format is unknown; step relies on this to refuse the item before a folder is
// made.
QString pictureDataName(const SharedItem& item)
{
    const QString extension = SharedItem::pictureDataExtension(item.data);
    return extension.isEmpty() ? QString() : u"Image."_s + extension;
}

} // namespace

// The worker has no parent because Qt doesn't move an object with a parent to another thread. It
// is deleted through `finished` instead.
SharedItemLoader::SharedItemLoader(ShareModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
    , worker_(new QObject)
    , preparer_(new ChatPicturePreparer(this))
{
    thread_.setObjectName(u"SharedItemLoader"_s);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    connect(preparer_, &ChatPicturePreparer::prepared, this,
        [this](quint64 ticket, const QString&, const QString& result) {
            // Ticket 0 means that no picture is awaited. The ticket is cleared before finishItem,
            // which may start the next picture and store a new one.
            if (ticket != waitingTicket_)
                return;
            waitingTicket_ = 0;
            finishItem(result);
        });
}

SharedItemLoader::~SharedItemLoader()
{
    // The flag must be set before the wait: quit only ends the event loop and can't interrupt a
    // copy, so the wait would otherwise last for the rest of a large file.
    stop_->store(true); // a running copy stops at its next piece
    thread_.quit();
    thread_.wait();
}

QString SharedItemLoader::problemLine(const QString& name, const QString& reason)
{
    return u"tavren-share: cannot read "_s + name + u": "_s + reason;
}

std::optional<QString> SharedItemLoader::copyFile(
    const QString& source, const QString& destination, const std::atomic<bool>& stop)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    // NewOnly makes the open fail when the destination exists. That return comes before the
    // removal below, so a file that was already there is not deleted.
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    QByteArray piece(copyPiece, Qt::Uninitialized);
    std::optional<QString> failure;
    while (!failure) {
        if (stop.load()) {
            failure = u"the program is ending"_s;
            break;
        }
        // A read of 0 bytes is the end of the file. A file of 2.5 MiB typically takes two full
        // pieces, a half one, then the empty read.
        const qint64 got = in.read(piece.data(), piece.size());
        if (got < 0)
            failure = in.errorString();
        else if (got == 0)
            break;
        else if (out.write(piece.constData(), got) != got)
            failure = out.errorString();
    }
    // QFile buffers writes, so a full disk may show only when close flushes them. The error is
    // therefore checked after closing, and an earlier failure keeps its own message.
    out.close();
    if (!failure && out.error() != QFileDevice::NoError)
        failure = out.errorString();
    if (failure)
        QFile::remove(destination);
    return failure;
}

// The bytes are already in memory, so they go out in one write without a stop flag; late errors
// are caught after close as in copyFile.
std::optional<QString> SharedItemLoader::writeFile(const QString& destination, const QByteArray& data)
{
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    std::optional<QString> failure;
    if (out.write(data) != data.size())
        failure = out.errorString();
    out.close();
    if (!failure && out.error() != QFileDevice::NoError)
        failure = out.errorString();
    if (failure)
        QFile::remove(destination);
    return failure;
}

// An empty list still counts as a batch and ends the preparing. Items that need no waiting are
// finished before this returns, so onProblem and batchDone must be connected first.
void SharedItemLoader::loadInitial(QList<SharedItem> items)
{
    Batch batch;
    batch.items = std::move(items);
    batch.isInitial = true;
    enqueue(std::move(batch));
}

void SharedItemLoader::add(QList<SharedItem> items)
{
    Batch batch;
    batch.items = std::move(items);
    enqueue(std::move(batch));
}

void SharedItemLoader::enqueue(Batch batch)
{
    batches_.enqueue(std::move(batch));
    // While an item is waiting, running_ is still true and the new batch only joins the queue;
    // starting step here would handle the waiting item twice.
    if (!running_)
        step();
}

void SharedItemLoader::onWorker(std::function<std::optional<QString>()> work,
    std::function<void(const std::optional<QString>& failure)> done)
{
    // The result is posted back as a second queued call, so `done` may touch the queue and the
    // model. The guarded pointer turns it into nothing if the loader is gone by then.
    QPointer<SharedItemLoader> self(this);
    QMetaObject::invokeMethod(
        worker_,
        [self, work = std::move(work), done = std::move(done)] {
            const std::optional<QString> failure = work();
            QMetaObject::invokeMethod(
                self.data(),
                [self, done, failure] {
                    if (self)
                        done(failure);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Takes the items one at a time; an item that waits on the worker or the preparer resumes through
// finishItem.
void SharedItemLoader::step()
{
    running_ = true;
    while (!batches_.isEmpty()) {
        Batch& batch = batches_.head();
        // finishBatch takes the batch off the queue, so the reference above is dead afterwards and
        // the loop must fetch the new head.
        if (batch.next >= batch.items.size()) {
            finishBatch();
            continue;
        }
        const SharedItem& item = batch.items.at(batch.next);
        switch (item.rule) {
        case SharedItem::Rule::refused:
            failItem(item.reason);
            continue;
        case SharedItem::Rule::link:
        case SharedItem::Rule::text:
            batch.texts.append(item.text);
            ++batch.next;
            continue;
        case SharedItem::Rule::picture:
        case SharedItem::Rule::file:
        case SharedItem::Rule::pictureData: {
            if (item.rule == SharedItem::Rule::pictureData && pictureDataName(item).isEmpty()) {
                failItem(u"no picture reader knows its format"_s);
                continue;
            }
            // Each copy asks for its own folder, so two files both named "a.txt" can keep their
            // names.
            const std::optional<QString> folder = model_.makeCopyFolder();
            if (!folder) {
                failItem(u"no private folder could be made for its copy"_s);
                continue;
            }
            if (item.rule == SharedItem::Rule::pictureData)
                writeItem(item, *folder);
            else
                copyItem(item, *folder);
            return; // resumes in finishItem
        }
        }
    }
    running_ = false;
}

void SharedItemLoader::copyItem(const SharedItem& item, const QString& folder)
{
    // What the work needs is copied out of the item, because a later add may move the queue's
    // storage while the copy runs. The stop flag is shared for the same reason: the work holds its
    // own reference.
    const QString source = item.path;
    const QString copy = QDir(folder).filePath(QFileInfo(source).fileName());
    const bool isPicture = item.rule == SharedItem::Rule::picture;
    const std::shared_ptr<std::atomic<bool>> stop = stop_;
    onWorker([source, copy, stop] { return copyFile(source, copy, *stop); },
        [this, copy, isPicture](const std::optional<QString>& failure) {
            if (failure)
                skipAfterWaiting(*failure);
            else if (isPicture)
                prepareCopy(copy);
            else
                finishItem(copy);
        });
}

void SharedItemLoader::writeItem(const SharedItem& item, const QString& folder)
{
    const QString file = QDir(folder).filePath(pictureDataName(item));
    const QByteArray data = item.data;
    // Picture bytes are written as they came; only files get prepared.
    onWorker([file, data] { return writeFile(file, data); },
        [this, file](const std::optional<QString>& failure) {
            if (failure)
                skipAfterWaiting(*failure);
            else
                finishItem(file);
        });
}

void SharedItemLoader::prepareCopy(const QString& copy)
{
    // The item stays current until `prepared` arrives with this ticket; the result then takes the
    // place of the copy's path.
    waitingTicket_ = preparer_->prepare(copy, true);
}

void SharedItemLoader::finishItem(std::optional<QString> file)
{
    // The head is still the batch that waited, since new ones join at the tail and only
    // finishBatch removes one.
    Batch& batch = batches_.head();
    if (file)
        batch.files.append(*file);
    ++batch.next;
    step();
}

// Doesn't call step, because step itself uses it inside its loop; after a wait, skipAfterWaiting
// adds that call.
void SharedItemLoader::failItem(const QString& reason)
{
    Batch& batch = batches_.head();
    onProblem(problemLine(batch.items.at(batch.next).label, reason));
    ++batch.next;
}

void SharedItemLoader::skipAfterWaiting(const QString& reason)
{
    failItem(reason);
    step();
}

void SharedItemLoader::finishBatch()
{
    // Taken off before the signal. running_ is still true during batchDone, so isIdle is false in
    // its slots, and a batch added there is picked up by step's loop.
    Batch batch = batches_.dequeue();
    if (batch.isInitial) {
        model_.setText(joinedTexts(batch.texts));
        allTexts_ = batch.texts;
    } else {
        QStringList added;
        for (const QString& text : batch.texts) {
            // Compared with the texts shared so far, not with the message field, so a text the
            // user has since deleted doesn't come back. With "a" known, a drop of "a", "b", "b"
            // adds one "b".
            if (!containsCanonically(allTexts_, text) && !containsCanonically(added, text))
                added.append(text);
        }
        allTexts_ += added;
        if (!added.isEmpty()) {
            // Read only now, so the addition follows whatever the message holds at this moment:
            // "hello" becomes "hello", LF, "b".
            const QString current = model_.text();
            model_.setText(current.isEmpty() ? joinedTexts(added) : current + u'\n' + joinedTexts(added));
        }
    }
    for (const QString& file : batch.files)
        model_.addFile(file);
    // Comes last, so the text and files are in the model before it leaves its preparing state.
    if (batch.isInitial)
        model_.finishPreparing();
    emit batchDone();
}

} // namespace tavren

/*
 * Takes a file dropped on or handed to a widget and passes a path for it to the owner's callback.
 * Drops and picked files are first copied into a fresh folder on a single worker thread, so a slow
 * disk doesn't stall the interface; files already written skip the copy but go through the same
 * queue. Each result returns to the view's thread, goes through the picture preparer and then
 * reaches the callback.
 */
#include "chat/ui/DropReceivingView.h"

#include "chat/AttachmentFacts.h"
#include "chat/ui/ChatAttachment.h"
#include "chat/ui/ChatPicturePreparer.h"
#include "platform/DescriptorCopy.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavren {

namespace {

// Closes its file descriptor on every way out of a scope. Copying is disabled because two owners
// would close the same number twice; a negative value from a failed open is left alone.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

DropReceivingView::DropReceivingView(
    QWidget* content, std::function<void(const QString& path)> onDrop, QWidget* parent)
    : QWidget(parent)
    , onDrop_(std::move(onDrop))
    , worker_(new QObject)
    , preparer_(new ChatPicturePreparer(this))
{
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    copier_.setObjectName(QStringLiteral("DropCopier"));
    // The worker has no parent because Qt refuses to move an object with a parent to another
    // thread. It is deleted through the finished signal instead.
    worker_->moveToThread(&copier_);
    connect(&copier_, &QThread::finished, worker_, &QObject::deleteLater);
    copier_.start();
    connect(preparer_, &ChatPicturePreparer::prepared, this,
        [this](quint64, const QString&, const QString& result) {
            if (onDrop_)
                onDrop_(result);
        });
}

DropReceivingView::~DropReceivingView()
{
    // Waiting here keeps the view alive until a copy in progress has ended, and a running QThread
    // must not be destroyed. A long copy therefore delays the destructor.
    copier_.quit();
    copier_.wait();
}

bool DropReceivingView::accepts(const QMimeData* data, bool isFromThisProgram)
{
    if (isFromThisProgram || !data || !data->hasUrls())
        return false;
    // Only the first URL counts. With a web link first and a local file second the drag is
    // refused; with three local files it is accepted and receive takes just the first.
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && urls.first().isLocalFile();
}

bool DropReceivingView::receive(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    // True means that the file was queued, not that it was copied, since the copy runs later on
    // the worker thread.
    enqueue(urls.first().toLocalFile(), true, false);
    return true;
}

void DropReceivingView::receivePicked(const QString& path)
{
    enqueue(path, true, false);
}

void DropReceivingView::receiveWritten(const QString& path, bool convertJpegAndPng)
{
    // No copy is made, so the file at this path must stay in place until the preparer has dealt
    // with it.
    enqueue(path, false, convertJpegAndPng);
}

void DropReceivingView::enqueue(const QString& source, bool copyFirst, bool convertJpegAndPng)
{
    // Fetched before the work is queued, so the worker gets a plain string. An empty one leaves
    // the copy unset and the drop ends in copied.
    const QString directory = ChatAttachment::temporaryDirectory();
    QPointer<DropReceivingView> self(this);
    // The one copier thread takes drops in turn, and its answers come back in that order.
    QMetaObject::invokeMethod(
        worker_,
        [self, source, directory, copyFirst, convertJpegAndPng] {
            std::optional<QString> copy;
            if (!copyFirst)
                copy = source;
            else if (!directory.isEmpty())
                copy = copyDroppedFile(source, directory);
            QMetaObject::invokeMethod(
                self.data(),
                [self, copy, convertJpegAndPng] {
                    if (self)
                        self->copied(copy, convertJpegAndPng);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DropReceivingView::copied(const std::optional<QString>& copy, bool convertJpegAndPng)
{
    // The preparer answers in the order it was asked, so drops reach the owner in the order they came.
    if (copy)
        preparer_->prepare(*copy, convertJpegAndPng);
}

std::optional<QString> DropReceivingView::copyDroppedFile(const QString& source, const QString& directory)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. The type is then
    // checked on the open descriptor, not the path, so the file checked is the file read; folders,
    // pipes and devices are turned away.
    const Descriptor from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info { };
    if (from.get() < 0 || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const QString folder = ChatAttachment::freshFolderIn(directory);
    if (folder.isEmpty())
        return std::nullopt;
    const QString name = safeAttachmentFileName(QFileInfo(source).fileName());
    const QString target = QDir(folder).filePath(name);
    // O_EXCL makes the open fail if the name already exists, so nothing is overwritten, and the
    // mode lets only the user read or write the copy.
    const Descriptor to(::open(QFile::encodeName(target).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    // The path is returned only after fsync succeeds, so a write error that shows up late still
    // counts as a failed copy.
    if (to.get() >= 0 && copyAllBytes(from.get(), to.get()) == 0 && ::fsync(to.get()) == 0)
        return target;
    // Removes the whole folder, so a partial copy isn't left behind.
    QDir(folder).removeRecursively();
    return std::nullopt;
}

void DropReceivingView::setDropTargeted(bool targeted)
{
    // The signal goes out only on a real change, so repeated calls with the same value are
    // harmless.
    if (isDropTargeted_ == targeted)
        return;
    isDropTargeted_ = targeted;
    emit dropTargetedChanged(targeted);
}

void DropReceivingView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!accepts(event->mimeData(), event->source() != nullptr)) {
        event->ignore();
        return;
    }
    // Without acceptance here Qt sends the widget no move or drop events for this drag.
    event->acceptProposedAction();
    setDropTargeted(true);
}

void DropReceivingView::dragMoveEvent(QDragMoveEvent* event)
{
    if (accepts(event->mimeData(), event->source() != nullptr))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropReceivingView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void DropReceivingView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here, before the checks,
    // and goes away for a refused drop too.
    setDropTargeted(false);
    if (!accepts(event->mimeData(), event->source() != nullptr) || !receive(event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace tavren

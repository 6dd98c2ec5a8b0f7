/*
 * Each request is queued to a worker object living on one background thread, and its result is
 * queued back to the preparer, which emits it with the ticket given out at the start.
 */
#include "chat/ui/ChatPicturePreparer.h"

#include "chat/ui/ChatAttachment.h"

#include <QMetaObject>
#include <QPointer>

namespace tavren {

ChatPicturePreparer::ChatPicturePreparer(QObject* parent)
    : QObject(parent)
    , worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("ChatPicturePreparer"));
    // The worker is made without a parent because an object with a parent cannot change threads;
    // the thread's finished signal deletes it instead.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

ChatPicturePreparer::~ChatPicturePreparer()
{
    // A running QThread must not be destroyed, so this blocks until a picture in progress is done.
    thread_.quit();
    thread_.wait();
}

quint64 ChatPicturePreparer::prepare(const QString& path, bool convertJpegAndPng)
{
    const quint64 ticket = nextTicket_++;
    QPointer<ChatPicturePreparer> self(this);
    // One worker thread takes the requests in turn, and queued calls back keep that order.
    QMetaObject::invokeMethod(
        worker_,
        [self, ticket, path, convertJpegAndPng] {
            const QString result = ChatAttachment::prepareImage(path, convertJpegAndPng);
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, ticket, path, result] {
                    if (self)
                        emit self->prepared(ticket, path, result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

} // namespace tavren

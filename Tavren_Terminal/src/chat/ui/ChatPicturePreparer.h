#pragma once

#include <QObject>
#include <QString>
#include <QThread>

namespace tavren {

// Runs ChatAttachment::prepareImage on a worker thread, so that a 24-megapixel photo never holds up the
// window.  Results come back on the thread that owns the preparer, in the order they were asked for.
class ChatPicturePreparer : public QObject {
    Q_OBJECT

public:
    explicit ChatPicturePreparer(QObject* parent = nullptr);
    ~ChatPicturePreparer() override;

    // A ticket that the matching `prepared` signal carries.
    quint64 prepare(const QString& path, bool convertJpegAndPng);

signals:
    void prepared(quint64 ticket, const QString& original, const QString& result);

private:
    QThread thread_;
    QObject* worker_;
    quint64 nextTicket_ = 1;
};

} // namespace tavren

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>

class QMimeData;

namespace tavren {

class ChatPicturePreparer;

// Wraps the chat window's content and takes a file dragged in from another program: only the first item of
// a drop, only a local file (a web link does nothing), and never a drag that started in this program (it
// would share our own card again).  The file is copied off the main thread into a fresh folder of its own
// inside the application's private temporary directory, under its own name, so that nothing else there is
// replaced or removed; a HEIC or HEIF picture then becomes a JPEG, and `onDrop` receives the copy's path on
// the main thread, drops in the order they came.  Every failure is silent.
class DropReceivingView : public QWidget {
    Q_OBJECT

public:
    DropReceivingView(
        QWidget* content, std::function<void(const QString& path)> onDrop, QWidget* parent = nullptr);
    ~DropReceivingView() override;

    bool isDropTargeted() const { return isDropTargeted_; }
    // Whether a drag offering these data is taken: a file URL first, not from this program.
    static bool accepts(const QMimeData* data, bool isFromThisProgram);
    // The handling of one drop's URLs, as a drop calls it; false when the drop is refused.
    bool receive(const QList<QUrl>& urls);
    // A file the composer picked (copied like a drop) or a picture it wrote into the private directory
    // (prepared where it is); either joins the drops' one line, so that uploads keep the order they were
    // asked for.  `convertJpegAndPng`: re-encode pictures as a pasted one is.
    void receivePicked(const QString& path);
    void receiveWritten(const QString& path, bool convertJpegAndPng);

    // Synchronous: a regular file copied into a fresh folder inside `directory` under its own last path
    // component (made safe); the copy's path, or nothing.  Links at the source are followed only to a
    // regular file; the copy is created new, never over anything.
    static std::optional<QString> copyDroppedFile(const QString& source, const QString& directory);

signals:
    void dropTargetedChanged(bool targeted);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropTargeted(bool targeted);
    void enqueue(const QString& source, bool copyFirst, bool convertJpegAndPng);
    void copied(const std::optional<QString>& copy, bool convertJpegAndPng);

    std::function<void(const QString&)> onDrop_;
    bool isDropTargeted_ = false;
    QThread copier_;
    QObject* worker_;
    ChatPicturePreparer* preparer_;
};

} // namespace tavren

#pragma once

#include "shareui/SharedItem.h"

#include <QObject>
#include <QQueue>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavren {

class ChatPicturePreparer;
class ShareModel;

// Turns shared items into the model's message text and files, one item after the other, in order.  Files
// are copied alone into fresh folders of the private temporary directory on a worker thread (a 2 GiB file
// never holds up the window); pictures are then prepared from the copy, which goes, so the prepared picture
// lies in the copy's folder.  An item that fails adds nothing and is named on `onProblem`.
class SharedItemLoader : public QObject {
    Q_OBJECT

public:
    explicit SharedItemLoader(ShareModel& model, QObject* parent = nullptr);
    ~SharedItemLoader() override;

    // The first batch, the items the program was started with: its texts replace the message text and its
    // end ends the model's `preparing`.
    void loadInitial(QList<SharedItem> items);
    // A later batch (a drop): its texts are added to the message text unless it holds them already.
    void add(QList<SharedItem> items);

    bool isIdle() const { return !running_ && batches_.isEmpty(); }

    // "tavren-share: cannot read NAME: REASON".
    static QString problemLine(const QString& name, const QString& reason);
    // Copies `source` to `destination` (which must not exist) in pieces, stopping when `stop` turns true;
    // none on success, else why it failed.  A failed copy leaves no file behind.
    static std::optional<QString> copyFile(
        const QString& source, const QString& destination, const std::atomic<bool>& stop);
    // Writes the bytes to the new file `destination`; none on success, else why it failed.
    static std::optional<QString> writeFile(const QString& destination, const QByteArray& data);

    std::function<void(const QString& line)> onProblem = [](const QString&) {};

signals:
    // A batch has been added to the model.
    void batchDone();

private:
    struct Batch {
        QList<SharedItem> items;
        bool isInitial = false;
        qsizetype next = 0;
        QStringList texts;
        QStringList files;
    };

    void enqueue(Batch batch);
    void step();
    void finishItem(std::optional<QString> file);
    // Names the current item as failed and moves past it; the one that waited on the worker then goes on.
    void failItem(const QString& reason);
    void skipAfterWaiting(const QString& reason);
    void copyItem(const SharedItem& item, const QString& folder);
    void writeItem(const SharedItem& item, const QString& folder);
    void prepareCopy(const QString& copy);
    void finishBatch();
    // Runs `work` on the worker thread and `done` with its result back on this thread.
    void onWorker(std::function<std::optional<QString>()> work,
        std::function<void(const std::optional<QString>& failure)> done);

    ShareModel& model_;
    QQueue<Batch> batches_;
    bool running_ = false;
    QStringList allTexts_;
    QThread thread_;
    QObject* worker_;
    ChatPicturePreparer* preparer_;
    quint64 waitingTicket_ = 0;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tavren

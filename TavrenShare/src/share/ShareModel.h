#pragma once

#include "share/ShareClient.h"
#include "share/ShareDestination.h"
#include "share/ShareUpload.h"

#include "favorites/ShareBoard.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavren {

class CertificateTrust;
class Defaults;

// The state of one share request: the boards the application published, the chosen board with its rooms and
// people, the destination, the text and the copies of the shared files, and the progress of fetching and
// posting.  Lives on the main thread; every published field is a property with a change signal.
//
// A fetch of rooms and people that has been replaced (another board chosen, "Try Again", "Cancel") runs to
// its end but changes nothing: each fetch carries a generation number and only the newest one applies.  A
// post is never cancelled.
class ShareModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tavren::ShareBoard> boards READ boards CONSTANT)
    Q_PROPERTY(std::optional<tavren::ShareBoard> board READ board NOTIFY boardChanged)
    Q_PROPERTY(QList<tavren::ShareDestination> rooms READ rooms NOTIFY roomsChanged)
    Q_PROPERTY(QList<tavren::ShareDestination> recent READ recent NOTIFY recentChanged)
    Q_PROPERTY(QList<tavren::ShareDestination> people READ people NOTIFY peopleChanged)
    Q_PROPERTY(std::optional<tavren::ShareDestination> destination READ destination WRITE setDestination
            NOTIFY destinationChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(std::optional<QString> loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QStringList files READ files NOTIFY filesChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(bool posting READ posting NOTIFY postingChanged)
    Q_PROPERTY(std::optional<QString> postError READ postError NOTIFY postErrorChanged)
    Q_PROPERTY(bool canPost READ canPost NOTIFY canPostChanged)

public:
    using Exchange = std::function<void(const ShareBoard& board, const QString& password,
        const QJsonObject& request, ShareClient::Completion completion)>;
    using Upload = std::function<void(const QString& filePath, const QString& path, const ShareBoard& board,
        qint64 port, ShareUpload::Completion completion)>;

    // What the model works with.  Empty members take the process's own: the shared suite, the keyring,
    // CertificateTrust::shared(), a ShareClient or ShareUpload per exchange or file.
    struct Services {
        Defaults* suite = nullptr;
        std::function<std::optional<QString>(const ShareBoard& board)> savedPassword;
        CertificateTrust* trust = nullptr;
        Scheduler* scheduler = nullptr;
        Exchange exchange;
        Upload upload;
        // The private temporary directory (mode 0700) in which the copies of the shared files are made.
        QString temporaryDirectory;
    };

    explicit ShareModel(Services services, QObject* parent = nullptr);
    ~ShareModel() override;

    const QList<ShareBoard>& boards() const { return boards_; }
    const std::optional<ShareBoard>& board() const { return board_; }
    const QList<ShareDestination>& rooms() const { return rooms_; }
    const QList<ShareDestination>& recent() const { return recent_; }
    const QList<ShareDestination>& people() const { return people_; }
    const std::optional<ShareDestination>& destination() const { return destination_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const QString& text() const { return text_; }
    const QStringList& files() const { return files_; }
    bool preparing() const { return preparing_; }
    bool posting() const { return posting_; }
    const std::optional<QString>& postError() const { return postError_; }
    bool canPost() const;

    void setDestination(const std::optional<ShareDestination>& destination);
    void setText(const QString& text);
    // The alert that showed `postError` has been dismissed.
    void dismissPostError() { setPostError(std::nullopt); }

    // The shared items' side.  A copy of a shared file is made in a folder of its own that the model
    // makes (directly in the temporary directory) and then added; `finishPreparing` ends the loading.
    std::optional<QString> makeCopyFolder();
    void addFile(const QString& path);
    void finishPreparing();

    // Called once the post and its uploads have completed, and when the user cancels.
    std::function<void()> onDone = [] {};
    std::function<void()> onCancel = [] {};

    // Starts, or starts again, the fetch of the chosen board's rooms and people.
    void loadTargets();
    // Makes the running fetch's result change nothing.
    void cancelLoad();
    // Switches to another board; choosing the chosen one does nothing.
    void select(const ShareBoard& board);
    void post();
    // "Cancel": the fetch is dropped, the copies removed, and `onCancel` called.
    void cancel();
    // Removes the folders the model made for copies; nothing else is ever removed.
    void removeTemporaryCopies();

    // Fills the lists from a "targets" reply of `fetched`, and finds the remembered destination in them.
    void applyTargets(const QJsonObject& reply, const ShareBoard& fetched);
    // The request of a post.
    static QJsonObject postRequest(
        const ShareDestination& destination, const QString& body, const QStringList& files);

signals:
    void boardChanged();
    void roomsChanged();
    void recentChanged();
    void peopleChanged();
    void destinationChanged();
    void loadingChanged();
    void loadErrorChanged();
    void textChanged();
    void filesChanged();
    void preparingChanged();
    void postingChanged();
    void postErrorChanged();
    void canPostChanged();

private:
    Defaults& suite() const;
    std::optional<QString> passwordOf(const ShareBoard& board) const;
    void runExchange(const ShareBoard& board, const QString& password, const QJsonObject& request,
        ShareClient::Completion completion);
    void runUpload(const QString& filePath, const QString& path, const ShareBoard& board, qint64 port,
        ShareUpload::Completion completion);
    void finishFetch(quint64 generation, const ShareBoard& board, const ShareOutcome& outcome);
    void finishPost(const ShareBoard& board, const ShareDestination& destination, const QStringList& files,
        const ShareOutcome& outcome);
    void uploadNext(const ShareBoard& board, const ShareDestination& destination, const QStringList& files,
        const QStringList& paths, qint64 port, qsizetype index);
    void completePost(const ShareBoard& board, const ShareDestination& destination);
    void failPost(const QString& message);
    bool isMadeFolder(const QString& folder) const;

    void setBoard(const std::optional<ShareBoard>& board);
    void setLists(
        QList<ShareDestination> rooms, QList<ShareDestination> recent, QList<ShareDestination> people);
    void setLoading(bool loading);
    void setLoadError(const std::optional<QString>& error);
    void setPosting(bool posting);
    void setPostError(const std::optional<QString>& error);
    // Emits canPostChanged when the value moved; called after every change it depends on.
    void updateCanPost();

    Services services_;
    QList<ShareBoard> boards_;
    std::optional<ShareBoard> board_;
    QList<ShareDestination> rooms_;
    QList<ShareDestination> recent_;
    QList<ShareDestination> people_;
    std::optional<ShareDestination> destination_;
    bool loading_ = false;
    std::optional<QString> loadError_;
    QString text_;
    QStringList files_;
    bool preparing_ = true;
    bool posting_ = false;
    std::optional<QString> postError_;
    bool canPost_ = false;
    quint64 fetchGeneration_ = 0;
    QStringList madeFolders_;
};

} // namespace tavren

Q_DECLARE_METATYPE(tavren::ShareBoard)
Q_DECLARE_METATYPE(tavren::ShareDestination)

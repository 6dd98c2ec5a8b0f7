#pragma once

#include "share/ShareModel.h"
#include "shareui/SharedItem.h"

#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavren {

class SharedItemLoader;
class ShareView;

// The share program's controller: the items from the command line, one ShareModel, the window on it, the
// item loading and the fetch of rooms and people; the program ends with 0 when the post is done and 1 on
// "Cancel" (closing the window is "Cancel").
class ShareProgram : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 largestStandardInput = 1 << 20;
    static constexpr int windowWidth = 420;
    static constexpr int windowHeight = 520;

    struct Usage {
        QString message; // the lines for standard error
    };
    // The items in argument order, or why the command line cannot be used (exit 2).  `-` reads standard
    // input through `readInput`, which gives at most `limit + 1` bytes, or none when it cannot be read.
    static std::variant<QList<SharedItem>, Usage> parseArguments(const QStringList& arguments,
        const std::function<std::optional<QByteArray>(qint64 limit)>& readInput);
    static QString usageLine();

    ShareProgram(QList<SharedItem> items, ShareModel::Services services, QObject* parent = nullptr);
    ~ShareProgram() override;

    // Shows the window and starts the loading and the fetch.
    void start();

    ShareModel& model() { return *model_; }
    ShareView& view() { return *view_; }
    QWidget& window() { return *window_; }
    SharedItemLoader& loader() { return *loader_; }

    // 0 after "Post" has completed, 1 after "Cancel"; the program ends with it.
    std::function<void(int exitCode)> onFinished = [](int) {};
    // A line for standard error.
    std::function<void(const QString& line)> onProblem;

private:
    void finish(int exitCode);

    QList<SharedItem> items_;
    std::unique_ptr<ShareModel> model_;
    std::unique_ptr<QWidget> window_;
    ShareView* view_ = nullptr;
    SharedItemLoader* loader_ = nullptr;
    bool finished_ = false;
};

} // namespace tavren

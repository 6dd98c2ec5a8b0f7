/*
 * Turns the command line into items, then runs one share from the window to the exit code. The
 * constructor joins view, loader and model by callbacks; start() shows the window before it begins
 * any loading. Dropped items go from the view to the loader, and both ways to end, done and
 * cancel, meet in finish(), which reports once. Teardown has a fixed order because the view and
 * the loader work on the model.
 */
#include "shareui/ShareProgram.h"

#include "shareui/ShareView.h"
#include "shareui/SharedItemLoader.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <cstdio>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The window: closing it is "Cancel".
class ShareWindow : public QWidget {
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (onClose)
            onClose();
        event->accept();
    }
};

} // namespace

QString ShareProgram::usageLine()
{
    return u"usage: tavren-share [--text TEXT] [-] [ITEM…]"_s;
}

// The first error ends the parse and drops the items gathered so far, so a caller gets either the
// full list or a message.
std::variant<QList<SharedItem>, ShareProgram::Usage> ShareProgram::parseArguments(
    const QStringList& arguments, const std::function<std::optional<QByteArray>(qint64 limit)>& readInput)
{
    QList<SharedItem> items;
    bool optionsEnded = false;
    bool inputRead = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // After `--` everything is an item, even `-`, which then no longer means standard input.
        if (optionsEnded || !argument.startsWith(u'-')) {
            items.append(SharedItem::fromArgument(argument));
            continue;
        }
        if (argument == "--"_L1) {
            optionsEnded = true;
        } else if (argument == "--text"_L1) {
            if (i + 1 >= arguments.size())
                return Usage { u"tavren-share: --text needs a text\n"_s + usageLine() };
            // The next argument is taken whatever it looks like: `--text --` shares the text `--`
            // and does not end the options.
            items.append(SharedItem::fromText(arguments.at(++i)));
        } else if (argument.startsWith("--text="_L1)) {
            items.append(SharedItem::fromText(argument.mid(7)));
        } else if (argument == "-"_L1) {
            if (inputRead)
                return Usage { u"tavren-share: standard input can be shared once\n"_s + usageLine() };
            inputRead = true;
            const std::optional<QByteArray> input = readInput(largestStandardInput);
            if (!input)
                return Usage { u"tavren-share: cannot read standard input"_s };
            // One byte beyond the limit is enough to tell: 1048576 bytes pass, 1048577 are
            // refused, and the rest need not be read.
            if (input->size() > largestStandardInput)
                return Usage {
                    u"tavren-share: standard input holds more than 1 MiB of text; share it as a file instead"_s
                };
            items.append(SharedItem::fromText(QString::fromUtf8(*input)));
        } else {
            return Usage { u"tavren-share: unknown option "_s + argument + u'\n' + usageLine() };
        }
    }
    return items;
}

ShareProgram::ShareProgram(QList<SharedItem> items, ShareModel::Services services, QObject* parent)
    : QObject(parent)
    , items_(std::move(items))
    , model_(std::make_unique<ShareModel>(std::move(services)))
{
    auto* window = new ShareWindow;
    window_.reset(window);
    window->setWindowTitle(u"Share to Chat"_s);
    // window_ owns the window, so closing it must not delete it too.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ShareView(*model_, window);
    layout->addWidget(view_);
    window->setMinimumSize(380, 440);
    window->resize(windowWidth, windowHeight);
    window->onClose = [this] {
        // The window can still be closed after the share has ended; that close must not reach the
        // model as a cancel.
        if (!finished_)
            view_->cancel();
    };

    loader_ = new SharedItemLoader(*model_, this);
    loader_->onProblem = [this](const QString& line) {
        // onProblem is looked up when a problem comes, so it can be set after construction.
        if (onProblem)
            onProblem(line);
        else
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    };
    connect(view_, &ShareView::dropped, this,
        [this](const QList<SharedItem>& dropped) { loader_->add(dropped); });
    model_->onDone = [this] { finish(0); };
    model_->onCancel = [this] { finish(1); };
}

ShareProgram::~ShareProgram()
{
    // Both callbacks capture this. They are replaced by empty functions, not cleared, so a call
    // during teardown does nothing.
    model_->onDone = [] {};
    model_->onCancel = [] {};
    delete loader_; // stops its worker before the model goes
    loader_ = nullptr;
    window_.reset();
}

void ShareProgram::start()
{
    window_->show();
    loader_->loadInitial(items_);
    model_->loadTargets();
}

void ShareProgram::finish(int exitCode)
{
    // Only the first outcome counts. The flag is set before onFinished runs, so closing the window
    // from there does not cancel.
    if (finished_)
        return;
    finished_ = true;
    onFinished(exitCode);
}

} // namespace tavren

#include "ForumsSessionFixture.h"

#include "forums/ForumShownBody.h"
#include "forums/ui/ClientForumsView.h"

#include "AllocationCounter.h"

#include <QApplication>

namespace tavren::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Prose with a colour change every few lines, as a long log pasted with its colours.
QByteArray largePostFrame(qsizetype bodyUnits)
{
    QString line = u"\x1b[32m"_s;
    while (line.size() < 500)
        line += u"The quick brown fox jumps over the lazy dog, again and again.\r\n"_s;
    QString body;
    body.reserve(bodyUnits + line.size());
    while (body.size() + line.size() <= bodyUnits)
        body += line;
    QJsonObject message = messageJson(u"1"_s);
    message["body"] = body;
    return ScriptedTransport::jsonFrame(
        { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", QJsonArray { message } } });
}

class ForumLargeFrameTest : public ForumsSessionTest {
protected:
    void openWindowOnThread()
    {
        connectWithThreads({ messageJson(u"1"_s) });
        window = std::make_unique<ClientForumsView>(*session);
        window->resize(1100, 700);
        window->show();
        window->model().chooseThread(u"1"_s);
        settleLargeFrame();
    }
    void settleLargeFrame()
    {
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // In the pieces a socket delivers.
    void deliverInReads(const QByteArray& frame)
    {
        for (qsizetype at = 0; at < frame.size(); at += TelnetClient::maxReadSize)
            transport->deliver(frame.sliced(at, std::min(TelnetClient::maxReadSize, frame.size() - at)));
    }
    // The main thread's share of a post of `units`: from the worker's answer until the window is painted.
    std::size_t mainThreadAllocations(qsizetype units)
    {
        session->closeThread();
        window->model().chooseThread(u"1"_s);
        settleLargeFrame();
        deliverInReads(largePostFrame(units));
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(session->threadMessages().isEmpty()) << "read on the worker, not yet applied";
        testing_support::AllocationCounter counter;
        settleLargeFrame();
        (void)window->grab();
        return counter.count();
    }
    std::unique_ptr<ClientForumsView> window;
};

// A post of tens of megabytes is read on a worker; what the main thread then does is the same for a post of
// 4 MiB as for one four times as long: it shows the head, and nothing on it touches the whole body.
TEST_F(ForumLargeFrameTest, TheMainThreadsShareOfAHugePostDoesNotGrowWithIt)
{
    openWindowOnThread();
    const std::size_t four = mainThreadAllocations(4 * 1024 * 1024);
    const std::size_t sixteen = mainThreadAllocations(16 * 1024 * 1024);
    ASSERT_EQ(session->threadMessages().size(), 1);
    EXPECT_GT(session->threadMessages().first().body->size(), 15 * 1024 * 1024) << "the whole post is kept";
    EXPECT_LE(sixteen, four + four / 4 + 1000) << four << " -> " << sixteen;
    std::printf("main-thread allocations, 4 MiB post %zu, 16 MiB post %zu\n", four, sixteen);
}

} // namespace
} // namespace tavren::test

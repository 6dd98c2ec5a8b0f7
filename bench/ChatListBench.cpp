// The chat window's message list on a seeded conversation of the showcase's mix (every kind, quotes,
// joins, emotes, a bot, reactions, pictures of 4000 × 3000 already in the thumbnail cache) in a 650 × 700
// view, offscreen, with the session's delays run at once on a manual clock.  The peer is a QTextBrowser of
// the same size showing the same messages as HTML (quotes as <blockquote>), timed until its layout reached
// the end and the last message is painted.
//
//   BM_Open/<messages>/<classic>        show → the first frame with the last message at the bottom
//   BM_OpenBrowser/<messages>           the same for the QTextBrowser
//   BM_Scroll/<classic>                 5,000 lines bottom to top in 100 px steps, scroll + paint per step:
//                                       median and 99th percentile (ms), the median of the thread's own
//                                       processor time per step (cpu_median_ms, which a loaded machine's
//                                       waits do not reach), and the RSS growth (KiB) from before the view
//                                       was made to the top
//   BM_ScrollBrowser                    the same for the QTextBrowser
//   BM_LiveLine/<classic>               a live line at the 5,000 cap while at the bottom → painted, and
//                                       the lines laid out for it
//
//     QT_QPA_PLATFORM=offscreen build/hb/bench/tavren_chat_list_bench    (a Release build)

#include "boardsession/BoardTransport.h"
#include "chat/AttachmentFacts.h"
#include "chat/ChatSession.h"
#include "chat/ThumbnailCache.h"
#include "chat/ui/ChatMessageListView.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <vector>

namespace {

using namespace tavren;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

// Compares the chat message list with a QTextBrowser on the same generated conversation, for
// opening, scrolling and, for the list alone, a newly arriving line. A Conversation feeds framed
// JSON through a quiet transport into a real ChatSession; the list view reads that session
// directly, while the browser gets the same messages as HTML. Conversations are built once per
// size and shared by the benchmarks, so lines added by one stay for those after it. Each benchmark
// times its own steps and reports them as manual time, with painting forced by grabbing the
// viewport. The session's delays run when the manual clock is advanced, so they cost no waiting.
class QuietTransport final : public BoardTransport {
public:
    void configure(FrontEnd, const QString&, const QString&) override { }
    void connect(const QString&, quint16, bool) override { }
    void disconnect() override { }
    void closeAsLost(std::string_view) override { }
    void send(const QByteArray&) override { }
    bool isConnected() const override { return true; }
    void setBinaryMode(bool) override { }
    void setSessionEndedCleanly() override { }
    void deliver(const QByteArray& bytes) { onDataReceived(bytes); }
};

// Puts a byte of value 1 and a four-byte length, highest byte first, before the compact JSON. The
// length covers the JSON only: 1000 bytes give 0, 0, 3, 232.
QByteArray frame(const QJsonObject& object)
{
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const auto length = std::uint32_t(payload.size());
    QByteArray out;
    out.append(char(1));
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return out + payload;
}

// One line of the showcase's mix, as the scripted board's long history writes it.
QJsonObject mixedLine(int number, const QDateTime& start)
{
    static const QStringList users { u"bob"_s, u"carol"_s, u"dave"_s, u"helper-bot"_s, u"alice"_s };
    const QString user = users.at(number % users.size());
    // Gives lines of 0 to 44 extra words, so that their heights differ: number 10 gets 70 % 45 =
    // 25 words, number 45 gets none. The result depends on the number alone, so each run shows the
    // same text.
    QString words;
    for (int i = 0; i < number * 7 % 45; ++i)
        words += u" word"_s;
    QString kind = u"message"_s;
    QString body = u"line %1 **bold** and `code`%2"_s.arg(number).arg(words);
    QJsonObject line;
    // The first matching case wins: 1150 is a multiple of 50 and of 23 and becomes a join, while
    // 713, a multiple of 23 and 31, becomes a quote and not an emote.
    if (number % 50 == 0) {
        kind = u"join"_s;
        body = user + u" joined"_s;
    } else if (number % 23 == 0) {
        // The kind stays a message; the quoted line is put in front of the usual body, so the text
        // has at least two lines.
        body = u"> quoted %1\n"_s.arg(number - 1) + body;
    } else if (number % 31 == 0) {
        kind = u"emote"_s;
        body = u"waves %1"_s.arg(number);
    } else if (number % 250 == 0) {
        kind = u"attachment"_s;
        body = u"picture-%1.jpg"_s.arg(number);
        line.insert("url", u"http://bbs.example/files/picture-%1.jpg"_s.arg(number));
        line.insert("size", 1500000);
    }
    line.insert("type", kind);
    line.insert("user", user);
    line.insert("body", body);
    line.insert("channel", "lobby");
    line.insert("messageId", number);
    // Lines lie one minute apart, counted from the start the caller passes.
    line.insert("timestamp", start.addSecs(number * 60).toString(Qt::ISODate));
    return line;
}

QByteArray bigPicture()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 200));
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        return out;
    }();
    return bytes;
}

struct Conversation {
    // Plays the opening of a board session in order: greeting bytes, room, user list, history,
    // reactions. The constructor returns once the session's scheduled work of the next second has
    // run.
    explicit Conversation(int count)
    {
        auto owned = std::make_unique<QuietTransport>();
        // Kept for later deliveries; the session owns the transport from the move below on.
        transport = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        Favorite favorite;
        favorite.host = u"bbs.example"_s;
        favorite.port = 23;
        session = std::make_unique<ChatSession>(favorite, u"alice"_s, u"pw"_s, std::move(services));
        session->connect();
        transport->deliver(QByteArray("TVP\x01", 4));
        transport->deliver(frame({ { "type", "channel" }, { "name", "lobby" } }));
        // Marks helper-bot as a bot before any of its lines arrive.
        transport->deliver(frame({ { "type", "userList" },
            { "users", QJsonArray { QJsonObject { { "name", "helper-bot" }, { "bot", true } } } } }));
        const QDateTime start = clock.now().addSecs(-60 * (count + 10));
        QByteArray burst;
        for (int n = 1; n <= count; ++n)
            burst += frame(mixedLine(n, start));
        // Every fortieth line from 7 on gets a reaction; 200 lines give five of them: 7, 47, 87,
        // 127 and 167. These frames follow the messages because they refer to them by id.
        for (int n = 7; n <= count; n += 40)
            burst += frame({ { "type", "reactionUpdated" }, { "messageId", n },
                { "reactions", QJsonArray { QJsonObject { { "name", "heart" }, { "count", 2 } } } } });
        transport->deliver(burst);
        clock.advance(1s);
        const ChatMessageList& messages = session->chatMessages();
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (messages.at(i).type == u"attachment")
                ThumbnailCache::shared().insert(thumbnailCacheKey(messages.at(i)), bigPicture());
        }
        // Lines added later continue the numbering, so no messageId is used twice.
        next = count + 1;
    }

    // Writes the session's current messages as one paragraph each, with name, time and body. It
    // reads the model and not the generator, so the browser shows what the session kept.
    QString html() const
    {
        QString out;
        const ChatMessageList& messages = session->chatMessages();
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const ClientChatMessage& m = messages.at(i);
            out += u"<p><b>"_s + m.username.toHtmlEscaped() + u"</b> <span style=\"color:gray\">"_s
                + m.timestamp.toString(u"HH:mm"_s) + u"</span><br/>"_s;
            for (const QString& line : m.body.split(u'\n')) {
                // The raw line is tested here, since escaping turns the leading mark into an
                // entity. The mark itself is dropped from the quote.
                if (line.startsWith(u'>'))
                    out += u"<blockquote>"_s + line.mid(1).toHtmlEscaped() + u"</blockquote>"_s;
                else
                    out += line.toHtmlEscaped()
                               .replace(QRegularExpression(u"\\*\\*(.+?)\\*\\*"_s), u"<b>\\1</b>"_s)
                               .replace(QRegularExpression(u"`(.+?)`"_s), u"<code>\\1</code>"_s);
            }
            out += u"</p>"_s;
        }
        return out;
    }

    // Destruction runs from the last member to the first, so the session goes while the clock and
    // defaults it points to still exist.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath(u"bench.conf"_s) };
    ManualScheduler clock;
    QuietTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
    int next = 0;
};

double milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The processor time this thread has used, in milliseconds.
double threadMilliseconds()
{
    // The clock covers the calling thread only, so work done on other threads does not show; only
    // the difference of two readings is of use.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Takes a copy because nth_element reorders the values. With an even count the upper of the two
// middle values is returned: of four, the third smallest.
double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Scrolls `bar` from where it is to the top in 100 px steps, painting `viewport` after each: the wall
// time and the thread's processor time of every step.
struct ScrollSteps {
    // One entry per step in both lists, in the same order; total is the sum of the wall times.
    std::vector<double> wall;
    std::vector<double> cpu;
    Clock::duration total {};
};

// Kept out of line so that an instruction count can be limited to it (callgrind --toggle-collect).
[[gnu::noinline]] ScrollSteps scrollToTheTop(QScrollBar* bar, QWidget* viewport)
{
    ScrollSteps steps;
    // setValue stops at the minimum, so the last step may be shorter: from 250 the bar goes to
    // 150, 50 and 0. A bar already at the top gives no steps.
    while (bar->value() > 0) {
        const double cpuStarted = threadMilliseconds();
        const auto started = Clock::now();
        bar->setValue(bar->value() - 100);
        // grab paints at once into a pixmap. Without it the move would only schedule a repaint,
        // and the step would leave out the painting.
        const QPixmap shown = viewport->grab();
        const auto elapsed = Clock::now() - started;
        steps.cpu.push_back(threadMilliseconds() - cpuStarted);
        benchmark::DoNotOptimize(shown.cacheKey());
        steps.wall.push_back(milliseconds(elapsed));
        steps.total += elapsed;
    }
    return steps;
}

// Reads the process's resident memory from the kernel's status file, where the line holds a number
// followed by a unit. Gives 0 where the file or the line does not exist.
long residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

void reportSteps(benchmark::State& state, std::vector<double> steps, long growth)
{
    // Sorts its own copy, so the caller's steps keep their order. Without steps no counter is set,
    // the memory growth included.
    std::sort(steps.begin(), steps.end());
    if (steps.empty())
        return;
    state.counters["median_ms"] = steps[steps.size() / 2];
    // With 200 steps the index is 198, the second slowest.
    state.counters["p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
    state.counters["steps"] = double(steps.size());
    state.counters["rss_growth_KiB"] = double(growth);
}

// The browser lays its document out in pieces from the event loop; this waits until its scroll range
// covers the whole document.
void layOutToTheEnd(QTextBrowser& browser)
{
    for (;;) {
        // The height is taken before the event loop runs and compared afterwards: the layout
        // counts as finished only when a round changed nothing and the scroll range reaches the
        // end. With a height of 5000 and a viewport of 700 the maximum must be at least 4298.
        const int height = int(browser.document()->documentLayout()->documentSize().height());
        QCoreApplication::processEvents();
        if (browser.verticalScrollBar()->maximum() + browser.viewport()->height() >= height - 2
            && int(browser.document()->documentLayout()->documentSize().height()) == height)
            return;
    }
}

// Builds a conversation on first use and returns the same one from then on, so its cost falls
// outside the timed parts. Callers share its clock and session: whatever one benchmark changes,
// the next one sees.
Conversation& conversation(int count)
{
    static std::map<int, std::unique_ptr<Conversation>> made;
    auto& slot = made[count];
    if (!slot)
        slot = std::make_unique<Conversation>(count);
    return *slot;
}

void BM_Open(benchmark::State& state)
{
    Conversation& c = conversation(int(state.range(0)));
    for (auto _ : state) {
        const auto started = Clock::now();
        ChatMessageListView view(*c.session);
        view.setClassicLayout(state.range(1) != 0);
        view.resize(650, 700);
        view.show();
        // Moves the manual clock past the first scroll's delay; the scroll itself is measured, but
        // no waiting time.
        c.clock.advance(ChatMessageListView::firstScrollDelay);
        const QPixmap shown = view.viewport()->grab();
        const auto elapsed = Clock::now() - started;
        benchmark::DoNotOptimize(shown.cacheKey());
        // The check comes after the time was taken, and guards against measuring a frame that
        // shows the wrong end of the list.
        if (!view.isAtBottom())
            state.SkipWithError("not at the bottom");
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        state.counters["lines_laid_out"] = double(view.measuredLines());
    }
}
BENCHMARK(BM_Open)->ArgsProduct({ { 200, 5000 }, { 0, 1 } })->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenBrowser(benchmark::State& state)
{
    Conversation& c = conversation(int(state.range(0)));
    // The HTML is written once, outside the timing; parsing it in setHtml is part of what is
    // measured.
    const QString html = c.html();
    for (auto _ : state) {
        const auto started = Clock::now();
        QTextBrowser browser;
        browser.resize(650, 700);
        browser.setHtml(html);
        browser.show();
        // Must come before the move to the bottom: while the layout still grows, the maximum is
        // not yet the end of the document.
        layOutToTheEnd(browser);
        browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->maximum());
        const QPixmap shown = browser.viewport()->grab();
        const auto elapsed = Clock::now() - started;
        benchmark::DoNotOptimize(shown.cacheKey());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_OpenBrowser)->Arg(200)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Scroll(benchmark::State& state)
{
    Conversation& c = conversation(5000);
    for (auto _ : state) {
        const long before = residentKiB(); // the view's whole cost, from before it was made
        ChatMessageListView view(*c.session);
        view.setClassicLayout(state.range(0) != 0);
        view.resize(650, 700);
        view.show();
        // Brings the view to the bottom, where the walk to the top has to begin.
        c.clock.advance(ChatMessageListView::firstScrollDelay);
        // Paints the first frame now, so that its cost does not fall on the first scroll step.
        view.viewport()->grab();
        const ScrollSteps steps = scrollToTheTop(view.verticalScrollBar(), view.viewport());
        state.SetIterationTime(std::chrono::duration<double>(steps.total).count());
        // The second memory reading is taken while the view is alive, so it includes what the view
        // holds after the whole walk.
        reportSteps(state, steps.wall, residentKiB() - before);
        state.counters["cpu_median_ms"] = medianOf(steps.cpu);
        state.counters["lines_laid_out"] = double(view.measuredLines());
    }
}
// One iteration already walks the whole list, so the median and percentile rest on many steps.
BENCHMARK(BM_Scroll)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollBrowser(benchmark::State& state)
{
    Conversation& c = conversation(5000);
    const QString html = c.html();
    for (auto _ : state) {
        const long before = residentKiB(); // the browser's whole cost, from before it was made
        QTextBrowser browser;
        browser.resize(650, 700);
        browser.setHtml(html);
        browser.show();
        layOutToTheEnd(browser);
        QScrollBar* bar = browser.verticalScrollBar();
        // Starts from the end of the finished layout, as the list view does, so both walk in the
        // same direction.
        bar->setValue(bar->maximum());
        browser.viewport()->grab();
        const ScrollSteps steps = scrollToTheTop(bar, browser.viewport());
        state.SetIterationTime(std::chrono::duration<double>(steps.total).count());
        reportSteps(state, steps.wall, residentKiB() - before);
        state.counters["cpu_median_ms"] = medianOf(steps.cpu);
    }
}
BENCHMARK(BM_ScrollBrowser)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Unlike the other list benchmarks, one view lives through all rounds, as only the cost of a
// single new line is wanted. The lines stay in the shared conversation.
void BM_LiveLine(benchmark::State& state)
{
    Conversation& c = conversation(5000);
    ChatMessageListView view(*c.session);
    view.setClassicLayout(state.range(0) != 0);
    view.resize(650, 700);
    view.show();
    c.clock.advance(ChatMessageListView::firstScrollDelay);
    view.viewport()->grab();
    // Same rule as for the history: the first live line is dated 10 minutes before the clock's
    // present time, and each later one a minute after the one before.
    const QDateTime start = c.clock.now().addSecs(-60 * (c.next + 10));
    quint64 laidOut = 0;
    for (auto _ : state) {
        const QByteArray line = frame(mixedLine(c.next++, start));
        // measuredLines is a running total of the view, so the cost of one line is the difference
        // of two readings.
        const quint64 before = view.measuredLines();
        const auto started = Clock::now();
        c.transport->deliver(line);
        // Painting right after the delivery ends the measured span with the frame drawn after the
        // line came in.
        const QPixmap shown = view.viewport()->grab();
        const auto elapsed = Clock::now() - started;
        benchmark::DoNotOptimize(shown.cacheKey());
        laidOut += view.measuredLines() - before;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        state.PauseTiming();
        // Lets the delayed scroll after an append run untimed, so that the next line again meets a
        // view at the bottom.
        c.clock.advance(ChatMessageListView::appendScrollDelay);
        state.ResumeTiming();
    }
    // Checked once after the last round, when the pending scroll has already run.
    if (!view.isAtBottom())
        state.SkipWithError("left the bottom");
    state.counters["lines_laid_out_per_line"] = double(laidOut) / double(state.iterations());
    state.counters["messages"] = double(c.session->chatMessages().size());
}
BENCHMARK(BM_LiveLine)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is made, which picks its platform then. It replaces a
    // value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the arguments it knows; anything left over is reported and ends the
    // program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The message reader's page: how long a shown message takes to reach loadFinished through our scheme
// handler, against the same engine reading the same bytes from a file (each alone, and the two in turns),
// and how fast its HTML is built.

#include "DebianPython.h"
#include "mail/EmailBodyHTML.h"
#include "mail/EmailPageTemplate.h"
#include "mail/ui/EmailHTMLView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sleeps in the event loop until `done`: a loop that polled kept a core of its own busy, which the engine's
// processes on the same cores then lacked.
void spin(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// About `bytes` of HTML: paragraphs of text and a picture as a data URL every 256 KiB.
QString pageOfSize(qsizetype bytes, int salt)
{
    static const QString picture = u"<img src=\"data:image/png;base64,"_s
        + QString::fromLatin1(QByteArray(48 * 1024, '\x5a').toBase64()) + u"\">"_s;
    QString html;
    html.reserve(bytes + 1024);
    html += u"<p>page "_s + QString::number(salt) + u"</p>"_s;
    qsizetype sincePicture = 0;
    while (html.size() < bytes) {
        html
            += u"<p>The board's news of the week, with a link to https://bbs.example/news and more text.</p>\n"_s;
        sincePicture += 90;
        if (sincePicture > 256 * 1024) {
            html += picture;
            sincePicture = 0;
        }
    }
    return html;
}

void BM_ReaderLoad(benchmark::State& state)
{
    const qsizetype bytes = state.range(0) * 1024 * 1024;
    EmailHTMLView view;
    view.resize(800, 600);
    view.show();
    int salt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString html = pageOfSize(bytes, ++salt);
        state.ResumeTiming();
        view.setContent(html, 14, true);
        spin([&] { return view.isLoaded(); });
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReaderLoad)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor's view: a plain engine view over a page of its own profile, which says when a load finished.
struct FileView {
    QWebEngineProfile profile;
    QWebEnginePage page { &profile };
    QWebEngineView view;
    bool finished = false;

    FileView()
    {
        view.setPage(&page);
        view.resize(800, 600);
        view.show();
        QObject::connect(&page, &QWebEnginePage::loadFinished, [this](bool) { finished = true; });
    }
};

// The page the reader serves, written where the file view loads it from.  The file view's profile has no
// handler for our scheme: the stylesheet a large page links fails there at once, and the file is drawn as
// the engine draws any file.
QString writePageFile(const QTemporaryDir& dir, const QString& html, int salt)
{
    const QString path = dir.filePath(u"page"_s + QString::number(salt) + u".html"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(EmailHTMLView::servedPage(html, true, {}));
    return path;
}

// The floor: the same wrapped page written to a file and loaded from there by the same engine.
void BM_FileLoad(benchmark::State& state)
{
    const qsizetype bytes = state.range(0) * 1024 * 1024;
    QTemporaryDir dir;
    FileView file;
    int salt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++salt;
        const QString path = writePageFile(dir, pageOfSize(bytes, salt), salt);
        file.finished = false;
        state.ResumeTiming();
        file.page.load(QUrl::fromLocalFile(path));
        spin([&] { return file.finished; });
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_FileLoad)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two side by side: each round loads a page in the reader and the same page from a file, in turns
// (the one that goes first alternates), so that both meet the same machine; the counters are each one's
// time in milliseconds and their ratio.
void BM_ReaderBesideFile(benchmark::State& state)
{
    const qsizetype bytes = state.range(0) * 1024 * 1024;
    QTemporaryDir dir;
    EmailHTMLView reader;
    reader.resize(800, 600);
    reader.show();
    FileView file;
    auto timed = [](const std::function<void()>& load, const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        load();
        spin(done);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    // Each view's renderer is started before the first round.
    reader.setContent(u"<p>warm</p>"_s, 14, true);
    spin([&] { return reader.isLoaded(); });
    file.page.setHtml(u"<p>warm</p>"_s);
    spin([&] { return file.finished; });
    // Counted across repetitions, so that the order alternates even at one round each.
    static int round = 0;
    double readerTotal = 0;
    double fileTotal = 0;
    for (auto _ : state) {
        const QString html = pageOfSize(bytes, ++round);
        const QString path = writePageFile(dir, html, round);
        auto readerLoad = [&] {
            return timed([&] { reader.setContent(html, 14, true); }, [&] { return reader.isLoaded(); });
        };
        auto fileLoad = [&] {
            file.finished = false;
            return timed([&] { file.page.load(QUrl::fromLocalFile(path)); }, [&] { return file.finished; });
        };
        double readerMs = 0;
        double fileMs = 0;
        if (round % 2 == 1) {
            readerMs = readerLoad();
            fileMs = fileLoad();
        } else {
            fileMs = fileLoad();
            readerMs = readerLoad();
        }
        readerTotal += readerMs;
        fileTotal += fileMs;
        state.SetIterationTime(readerMs / 1000.0);
    }
    state.counters["reader_ms"] = readerTotal / double(state.iterations());
    state.counters["file_ms"] = fileTotal / double(state.iterations());
    state.counters["reader_over_file"] = readerTotal / fileTotal;
}
BENCHMARK(BM_ReaderBesideFile)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

// Loads per message while the selection moves over 20 messages and the text size changes once.
void BM_ReaderLoadsPerMessage(benchmark::State& state)
{
    EmailHTMLView view;
    view.resize(800, 600);
    view.show();
    int shown = 0;
    for (auto _ : state) {
        const int before = view.loadCount();
        for (int i = 0; i < 20; ++i) {
            const QString html = u"<p>message "_s + QString::number(++shown) + u"</p>"_s;
            view.setContent(html, 14, true);
            // The window shows the same message again as its state moves.
            view.setContent(html, 14, true);
            if (i == 10)
                view.setContent(html, 17, true);
            spin([&] { return view.isLoaded(); });
        }
        state.counters["loads_per_message"] = double(view.loadCount() - before) / 20.0;
    }
}
BENCHMARK(BM_ReaderLoadsPerMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QString plainBody()
{
    QString text;
    const qsizetype size = 20 * 1024 * 1024;
    text.reserve(size + 200);
    while (text.size() < size)
        text
            += u"Meet at 8 <sharp> & bring https://bbs.example/doors?id=42&x=1 or \"http://b.example/a\".\n"_s;
    return text;
}

void BM_PlainTextToHTML20MiB(benchmark::State& state)
{
    const QString text = plainBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainTextToHTML(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PlainTextToHTML20MiB)->Unit(benchmark::kMillisecond);

// Python's re.sub with the same pattern over the same text after the same escaping, timed inside Python.
void BM_PythonReSub20MiB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"body.txt"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(plainBody().toUtf8());
    file.close();
    const QString script = uR"(
import re, sys, time
text = open(sys.argv[1], encoding='utf-8').read()
pattern = re.compile(r'https?://[^\s<>"]+')
start = time.perf_counter()
escaped = text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
out = pattern.sub(lambda m: '<a href="' + m.group(0) + '">' + m.group(0) + '</a>', escaped)
print(time.perf_counter() - start)
)"_s;
    for (auto _ : state) {
        QProcess python;
        python.start(debianPython(), { u"-c"_s, script, path });
        python.waitForFinished(-1);
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}
BENCHMARK(BM_PythonReSub20MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FormattedHTML50Pictures20MiB(benchmark::State& state)
{
    ClientEmailDetail email;
    QString html;
    html.reserve(20 * 1024 * 1024 + 4096);
    for (int i = 0; i < 50; ++i) {
        ClientEmailAttachment attachment;
        attachment.filename = u"picture"_s + QString::number(i) + u".png"_s;
        attachment.mimeType = u"image/png"_s;
        attachment.contentId = u"img"_s + QString::number(i);
        attachment.url = QUrl(u"https://bbs.example/files/"_s + QString::number(i) + u"?token=a&b=c"_s);
        email.attachments.append(attachment);
    }
    int picture = 0;
    while (html.size() < 20 * 1024 * 1024) {
        html += u"<p>Text of the message, long enough to be a real one, around the pictures.</p>\n"_s;
        if (html.size() > (picture + 1) * (20 * 1024 * 1024 / 51) && picture < 50)
            html += u"<img src=\"cid:img"_s + QString::number(picture++) + u"\">"_s;
    }
    email.htmlBody = html;
    for (auto _ : state)
        benchmark::DoNotOptimize(formattedEmailHTML(email));
    state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(BM_FormattedHTML50Pictures20MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

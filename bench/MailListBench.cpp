// The mail window's message list at 800 × 600, offscreen, over 10,000 entries: replacing the whole list and
// drawing the first frame; scrolling a page and drawing it; changing the order and drawing; and a page of 50
// older entries loaded and drawn.  The floor is a QListWidget with the same 10,000 two-line row texts, filled
// and drawn, and scrolled a page; both are drawn by their window's own paint (see FrameWatch).  The "sorts"
// counter is the list model's sorts per iteration: one per new list or order, never one per frame; "paints"
// the viewport's paints per frame.
// Run:  build/hb/bench/tavren_mail_list_bench   (Release, QT_QPA_PLATFORM=offscreen)

#include "boardsession/BoardJson.h"
#include "mail/MailListModel.h"
#include "mail/MailWindowText.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailListView.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>

#include <functional>

namespace {

using namespace tavren;

constexpr int entryCount = 10000;

ClientEmail benchEntry(int n)
{
    ClientEmail email;
    email.id = 1000000 + n;
    email.fromUsername = QStringLiteral("user%1").arg(n % 97);
    email.toUsername = QStringLiteral("alice");
    email.subject = QStringLiteral("Subject line of message number %1 about things").arg(n);
    // Dates not in board order, so that every order moves rows; read as a board's are.
    const QDateTime date
        = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(n * 7919 % entryCount) * 60);
    email.date = *json::internetDateTime(json::internetDateTimeText(date));
    email.isUnread = n % 5 == 0;
    email.hasAttachments = n % 7 == 0;
    email.size = qint64(n) * 131;
    email.threadCount = n % 4 == 0 ? 3 : 1;
    return email;
}

QList<ClientEmail> benchEntries(int count, int first = 0)
{
    QList<ClientEmail> emails;
    emails.reserve(count);
    for (int n = first; n < first + count; ++n)
        emails.append(benchEntry(n));
    return emails;
}

// A frame is the window's own paint of the list after a change, for ours and the peer alike: the event loop
// runs (sleeping while it waits, so that a sort on a pool thread has the core to itself) until the change has
// settled and then until nothing is left to do: every layout and paint the change asked for is counted.
class FrameWatch final : public QObject {
public:
    FrameWatch(QAbstractItemView& view, std::function<bool()> settled)
        : viewport_(view.viewport())
        , settled_(std::move(settled))
    {
        viewport_->installEventFilter(this);
    }
    void frame()
    {
        while (!settled_())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) { }
    }
    // Every paint of the viewport, frames or not (the benchmarks report them per iteration).
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    QObject* viewport_;
    std::function<bool()> settled_;
    int paints_ = 0;
};

// Paints of the viewport per frame measured (`frames` a iteration).
void countPaints(benchmark::State& state, const FrameWatch& watch, int paintsBefore, int frames = 1)
{
    state.counters["paints"]
        = benchmark::Counter(double(watch.paints() - paintsBefore) / double(state.iterations()) / frames);
}

struct MailList {
    MailListModel model;
    EmailRowView rows;
    MailListView view;
    FrameWatch watch { view, [this] { return !model.isSorting(); } };
    MailList()
    {
        view.setModel(&model);
        view.setItemDelegate(&rows);
        view.resize(800, 600);
        view.show();
    }
    // A list this long is sorted on a pool thread: the rows change once its answer is in.
    void frame() { watch.frame(); }
};

void BM_MailList_ReplaceAndFirstFrame(benchmark::State& state)
{
    MailList list;
    const QList<ClientEmail> a = benchEntries(entryCount);
    const QList<ClientEmail> b = benchEntries(entryCount, 1);
    bool flip = false;
    const int sortsBefore = list.model.sortCount();
    const int paintsBefore = list.watch.paints();
    for (auto _ : state) {
        list.model.setEmails(flip ? a : b);
        flip = !flip;
        list.frame();
    }
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()));
    countPaints(state, list.watch, paintsBefore);
}
BENCHMARK(BM_MailList_ReplaceAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MailList_ScrollPage(benchmark::State& state)
{
    MailList list;
    list.model.setEmails(benchEntries(entryCount));
    list.frame();
    QScrollBar* bar = list.view.verticalScrollBar();
    const int sortsBefore = list.model.sortCount();
    const int paintsBefore = list.watch.paints();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.frame();
    }
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()));
    countPaints(state, list.watch, paintsBefore);
}
BENCHMARK(BM_MailList_ScrollPage)->Unit(benchmark::kMillisecond);

void BM_MailList_ChangeOrder(benchmark::State& state)
{
    MailList list;
    list.model.setEmails(benchEntries(entryCount));
    list.frame();
    const EmailSort orders[] = { EmailSort::dateAsc, EmailSort::unreadFirst, EmailSort::dateDesc };
    int at = 0;
    const int sortsBefore = list.model.sortCount();
    const int paintsBefore = list.watch.paints();
    for (auto _ : state) {
        list.model.setSort(orders[at++ % 3]);
        list.frame();
    }
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()));
    countPaints(state, list.watch, paintsBefore);
}
BENCHMARK(BM_MailList_ChangeOrder)->Unit(benchmark::kMillisecond);

void BM_MailList_LoadMore50(benchmark::State& state)
{
    MailList list;
    const QList<ClientEmail> loaded = benchEntries(entryCount);
    QList<ClientEmail> more = loaded;
    more.append(benchEntries(50, entryCount));
    list.model.setEmails(loaded);
    list.frame();
    const int sortsBefore = list.model.sortCount();
    const int paintsBefore = list.watch.paints();
    for (auto _ : state) {
        state.PauseTiming();
        list.model.setEmails(loaded);
        list.frame();
        state.ResumeTiming();
        list.model.setEmails(more);
        list.frame();
    }
    // Each iteration sets two lists: the one measured and the one that undoes it.
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()) / 2);
    countPaints(state, list.watch, paintsBefore, 2);
}
BENCHMARK(BM_MailList_LoadMore50)->Unit(benchmark::kMillisecond);

QStringList rowTexts(const QList<ClientEmail>& emails)
{
    QStringList texts;
    texts.reserve(emails.size());
    for (const ClientEmail& email : emails)
        texts.append(MailWindowText::displayName(email, true) + QStringLiteral("    ")
            + MailWindowText::dateText(email.date) + QLatin1Char('\n') + email.subject);
    return texts;
}

struct Peer {
    QListWidget widget;
    FrameWatch watch { widget, [] { return true; } };
    Peer()
    {
        widget.setUniformItemSizes(true);
        widget.resize(800, 600);
        widget.show();
    }
    void frame() { watch.frame(); }
};

void BM_QListWidget_FillAndFirstFrame(benchmark::State& state)
{
    Peer peer;
    const QStringList texts = rowTexts(benchEntries(entryCount));
    const QStringList others = rowTexts(benchEntries(entryCount, 1));
    bool flip = false;
    peer.frame();
    const int paintsBefore = peer.watch.paints();
    for (auto _ : state) {
        peer.widget.clear();
        peer.widget.addItems(flip ? texts : others);
        flip = !flip;
        peer.frame();
    }
    countPaints(state, peer.watch, paintsBefore);
}
BENCHMARK(BM_QListWidget_FillAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_QListWidget_ScrollPage(benchmark::State& state)
{
    Peer peer;
    peer.widget.addItems(rowTexts(benchEntries(entryCount)));
    peer.frame();
    QScrollBar* bar = peer.widget.verticalScrollBar();
    const int paintsBefore = peer.watch.paints();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        peer.frame();
    }
    countPaints(state, peer.watch, paintsBefore);
}
BENCHMARK(BM_QListWidget_ScrollPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

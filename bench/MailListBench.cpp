// The mail window's message list at 800 × 600, offscreen, over 10,000 entries: replacing the whole list and
// drawing the first frame; scrolling a page and drawing it; changing the order and drawing; and a page of 50
// older entries loaded and drawn.  The floor is a QListWidget with the same 10,000 two-line row texts, filled
// and drawn, and scrolled a page.  The "sorts" counter is the list model's sorts per iteration: one per new
// list or order, never one per frame.
// Run:  build/hb/bench/tavren_mail_list_bench   (Release, QT_QPA_PLATFORM=offscreen)

#include "mail/MailListModel.h"
#include "mail/MailWindowText.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailListView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QTimeZone>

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
    // Dates not in board order, so that every order moves rows.
    email.date = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())
                     .addSecs(qint64(n * 7919 % entryCount) * 60);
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

struct MailList {
    MailListModel model;
    EmailRowView rows;
    MailListView view;
    MailList()
    {
        view.setModel(&model);
        view.setItemDelegate(&rows);
        view.resize(800, 600);
        view.show();
    }
    // A list this long is sorted on a pool thread: the rows change once its answer is in.
    void frame()
    {
        while (model.isSorting())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        benchmark::DoNotOptimize(view.grab());
    }
};

void BM_MailList_ReplaceAndFirstFrame(benchmark::State& state)
{
    MailList list;
    const QList<ClientEmail> a = benchEntries(entryCount);
    const QList<ClientEmail> b = benchEntries(entryCount, 1);
    bool flip = false;
    const int sortsBefore = list.model.sortCount();
    for (auto _ : state) {
        list.model.setEmails(flip ? a : b);
        flip = !flip;
        list.frame();
    }
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()));
}
BENCHMARK(BM_MailList_ReplaceAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MailList_ScrollPage(benchmark::State& state)
{
    MailList list;
    list.model.setEmails(benchEntries(entryCount));
    list.frame();
    QScrollBar* bar = list.view.verticalScrollBar();
    const int sortsBefore = list.model.sortCount();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.frame();
    }
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()));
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
    for (auto _ : state) {
        list.model.setSort(orders[at++ % 3]);
        list.frame();
    }
    state.counters["sorts"]
        = benchmark::Counter(double(list.model.sortCount() - sortsBefore) / double(state.iterations()));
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

void BM_QListWidget_FillAndFirstFrame(benchmark::State& state)
{
    QListWidget widget;
    widget.setUniformItemSizes(true);
    widget.resize(800, 600);
    widget.show();
    const QStringList texts = rowTexts(benchEntries(entryCount));
    for (auto _ : state) {
        widget.clear();
        widget.addItems(texts);
        benchmark::DoNotOptimize(widget.grab());
    }
}
BENCHMARK(BM_QListWidget_FillAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_QListWidget_ScrollPage(benchmark::State& state)
{
    QListWidget widget;
    widget.setUniformItemSizes(true);
    widget.resize(800, 600);
    widget.show();
    widget.addItems(rowTexts(benchEntries(entryCount)));
    benchmark::DoNotOptimize(widget.grab());
    QScrollBar* bar = widget.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        benchmark::DoNotOptimize(widget.grab());
    }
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

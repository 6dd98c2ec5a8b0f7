// The recipient field's suggestions, once per keystroke and without drawing: 50,000 board users and 20,000
// address-book entries, typing a board user's name, an address-book name and a name nobody has (the whole
// of both lists is looked at).  The floor is one plain pass over the same strings, lowercased beforehand.
// The suggestions should stay under 2 ms a keystroke at the 95th percentile and within twice the floor.
// Run:  build-rel/bench/tavren_mail_compose_bench

#include "mail/AddressCompletion.h"
#include "mail/ContactsHelper.h"
#include "platform/Defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace tavren;

const char* const firstNames[]
    = { "Martin", "Maria", "Tomasz", "Ingrid", "Ayşe", "Jürgen", "Chloé", "Sven", "Mariko", "Omar" };

const QStringList& boardUsers()
{
    static const QStringList users = [] {
        QStringList made;
        for (int n = 0; n < 50000; ++n)
            made.append(QStringLiteral("%1%2").arg(QString::fromUtf8(firstNames[n % 10])).arg(n));
        return made;
    }();
    return users;
}

struct Book {
    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<ContactsHelper> helper;
    QStringList lowered; // name and address of each entry, lowercased, side by side
};

Book& book()
{
    static Book* made = [] {
        auto* book = new Book;
        QFile cards(book->dir.filePath("book.vcf"));
        if (!cards.open(QIODevice::WriteOnly))
            std::abort();
        for (int n = 0; n < 20000; ++n) {
            const QString family = QStringLiteral("Family%1").arg(n);
            const QString given = QString::fromUtf8(firstNames[(n * 7) % 10]);
            cards.write(
                QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%1;%2;;;\r\nEMAIL:%3.%4@example.org\r\n"
                               "END:VCARD\r\n")
                    .arg(family, given, given.toLower(), QString::number(n))
                    .toUtf8());
        }
        cards.close();
        book->defaults = std::make_unique<Defaults>(book->dir.filePath("settings.conf"));
        book->defaults->setValue(ContactsHelper::sourceKey, cards.fileName());
        book->helper = std::make_unique<ContactsHelper>(*book->defaults);
        while (book->helper->isLoading() || book->helper->contacts().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        for (const ContactsHelper::Entry& entry : book->helper->contacts()) {
            book->lowered.append((entry.name).toLower());
            book->lowered.append(entry.email.toLower());
        }
        return book;
    }();
    return *made;
}

const QStringList keystrokes { "bob, m", "bob, ma", "bob, mar", "bob, mart", "bob, marti", "bob, martin",
    "bob, martin4", "bob, f", "bob, fa", "bob, family1", "bob, q", "bob, qx", "bob, qxz" };

double percentile95(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.95))];
}

void ComposeSuggestions(benchmark::State& state)
{
    const QStringList& users = boardUsers();
    const AddressCompletion::ContactMatcher contacts = AddressCompletion::matcherOf(*book().helper);
    std::vector<double> milliseconds;
    qsizetype next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QStringList shown
            = AddressCompletion::suggestions(keystrokes.at(next++ % keystrokes.size()), users, contacts);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(shown);
    }
    state.counters["p95_ms"] = percentile95(milliseconds);
}
BENCHMARK(ComposeSuggestions)->Unit(benchmark::kMicrosecond);

// One pass over everything, as if nothing stopped early: prefixes of the lowercased users, then substrings
// of the lowercased names and addresses.
void ComposeSuggestionsFloor(benchmark::State& state)
{
    QStringList users;
    for (const QString& user : boardUsers())
        users.append(user.toLower());
    const QStringList& lowered = book().lowered;
    std::vector<double> milliseconds;
    qsizetype next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString query
            = AddressCompletion::lastToken(keystrokes.at(next++ % keystrokes.size())).toLower();
        qsizetype hits = 0;
        for (const QString& user : users)
            hits += user.startsWith(query);
        for (const QString& text : lowered)
            hits += text.contains(query);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(hits);
    }
    state.counters["p95_ms"] = percentile95(milliseconds);
}
BENCHMARK(ComposeSuggestionsFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    book(); // loaded before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

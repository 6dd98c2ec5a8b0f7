// The list model: one sort per new list or order, and row-level news for removals, additions and changes.

#include "mail/MailListModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

ClientEmail modelEntry(qint64 id, int minute, bool unread = false)
{
    ClientEmail email;
    email.id = id;
    email.fromUsername = "bob";
    email.subject = "S" + QString::number(id);
    email.date = QDateTime(QDate(2026, 2, 1), QTime(10, minute), QTimeZone::utc());
    email.isUnread = unread;
    return email;
}

// What the views heard, as short words: "-first..last", "+first..last", "~row", "reset".
struct ModelNews {
    explicit ModelNews(MailListModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int a, int b) {
            heard.append("-" + QString::number(a) + ".." + QString::number(b));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) {
            heard.append("+" + QString::number(a) + ".." + QString::number(b));
        });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex&) {
                heard.append("~" + QString::number(a.row()));
            });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { heard.append("reset"); });
    }
    QStringList take() { return std::exchange(heard, {}); }
    QStringList heard;
};

QList<qint64> modelIds(const MailListModel& model)
{
    QList<qint64> ids;
    for (const ClientEmail& email : model.shown())
        ids.append(email.id);
    return ids;
}

} // namespace

TEST(MailListModel, ReportsRemovalsAdditionsAndChangesRowByRow)
{
    MailListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelNews news(model);
    // Newest first: 5 4 3 2 1.
    QList<ClientEmail> board { modelEntry(1, 1), modelEntry(2, 2), modelEntry(3, 3), modelEntry(4, 4),
        modelEntry(5, 5) };
    model.setEmails(board);
    EXPECT_EQ(modelIds(model), QList<qint64>({ 5, 4, 3, 2, 1 }));
    news.take();

    struct Step {
        const char* what;
        std::function<void(QList<ClientEmail>&)> change;
        QList<qint64> ids;
        QStringList heard;
    };
    const Step steps[] = {
        { "delete two apart",
            [](QList<ClientEmail>& l) {
                l.removeAt(3);
                l.removeAt(1);
            },
            { 5, 3, 1 }, { "-3..3", "-1..1" } },
        { "a page of older mail", [](QList<ClientEmail>& l) { l.prepend(modelEntry(0, 0)); }, { 5, 3, 1, 0 },
            { "+3..3" } },
        { "new mail on top and in the middle",
            [](QList<ClientEmail>& l) {
                l.append({ modelEntry(9, 9), modelEntry(2, 2) });
            },
            { 9, 5, 3, 2, 1, 0 }, { "+0..0", "+3..3" } },
        { "a read mark", [](QList<ClientEmail>& l) { l[2].isUnread = true; }, { 9, 5, 3, 2, 1, 0 },
            { "~2" } },
        { "a date that reorders", [](QList<ClientEmail>& l) { l[0].date = l[0].date.addSecs(3600); },
            { 0, 9, 5, 3, 2, 1 }, { "reset" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(board);
        model.setEmails(board);
        EXPECT_EQ(modelIds(model), step.ids);
        EXPECT_EQ(news.take(), step.heard);
    }
}

// The shown entries are found by where they were when the ids run one way (either way), by a table when they
// do not: a new list with one entry gone, one come and one changed is told row by row in every case.
TEST(MailListModel, EntriesAreFoundWhicheverWayTheIdsRun)
{
    struct Case {
        const char* what;
        QList<qint64> ids;
    };
    const Case cases[] = {
        { "rising", { 10, 11, 12, 13, 14, 15, 16, 17 } },
        { "falling", { 17, 16, 15, 14, 13, 12, 11, 10 } },
        { "neither", { 13, 10, 17, 12, 15, 11, 16, 14 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailListModel model;
        ModelNews news(model);
        // Newest first as listed, so that the shown list's ids run as the case says.
        QList<ClientEmail> board;
        for (const qint64 id : c.ids)
            board.append(modelEntry(id, 50 - int(board.size())));
        model.setEmails(board);
        ASSERT_EQ(model.shown(), board);
        news.take();
        // The first entry goes, a newer one comes at the end and one in the middle is read.
        QList<ClientEmail> next = board.mid(1);
        next.append(modelEntry(30, 55));
        next[3].isUnread = true;
        model.setEmails(next);
        EXPECT_EQ(model.shown(), sortedEmails(next, EmailSort::dateDesc));
        const QStringList heard = news.take();
        EXPECT_FALSE(heard.contains("reset")) << heard.join(' ').toStdString();
        EXPECT_EQ(heard.filter(QRegularExpression("^-")).size(), 1);
        EXPECT_EQ(heard.filter(QRegularExpression("^\\+")).size(), 1);
        EXPECT_EQ(heard.filter(QRegularExpression("^~")),
            QStringList { "~" + QString::number(model.rowOf(next[3].id)) });
    }
}

TEST(MailListModel, SortsOncePerListOrOrderAndNeverWhileRead)
{
    MailListModel model;
    ModelNews news(model);
    const QList<ClientEmail> board { modelEntry(1, 1, true), modelEntry(2, 2), modelEntry(3, 3) };
    model.setEmails(board);
    EXPECT_EQ(model.sortCount(), 1);
    model.setEmails(board); // the same list again is no news
    for (int row = 0; row < model.rowCount(); ++row)
        (void)model.data(model.index(row), Qt::DisplayRole);
    EXPECT_EQ(model.sortCount(), 1);

    news.take();
    model.setSort(EmailSort::unreadFirst);
    EXPECT_EQ(model.sortCount(), 2);
    EXPECT_EQ(modelIds(model), QList<qint64>({ 1, 3, 2 }));
    EXPECT_EQ(news.take(), QStringList({ "reset" }));
    model.setSort(EmailSort::unreadFirst);
    EXPECT_EQ(model.sortCount(), 2);
    EXPECT_EQ(model.rowOf(3), 1);
    EXPECT_EQ(model.rowOf(42), -1);
    EXPECT_EQ(model.data(model.index(0), MailListModel::idRole).toLongLong(), 1);
}

namespace {

// `count` entries from id `first`, the later ids the newer.
QList<ClientEmail> longModelList(qint64 first, int count)
{
    QList<ClientEmail> emails;
    emails.reserve(count);
    for (int n = 0; n < count; ++n)
        emails.append(modelEntry(first + n, n % 60));
    return emails;
}

} // namespace

TEST(MailListModel, ALongListIsSortedOffTheMainThreadAndOnlyTheLatestArrives)
{
    MailListModel model;
    ModelNews news(model);
    int settled = 0;
    QObject::connect(&model, &MailListModel::shownChanged, [&] { ++settled; });
    const int count = int(MailListModel::backgroundSortFrom);

    model.setEmails(longModelList(1, count));
    EXPECT_TRUE(model.isSorting());
    EXPECT_EQ(model.rowCount(), 0);
    // A newer folder comes before the first sort is back: the first is never shown.
    model.setEmails(longModelList(100000, count));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.isSorting());
    EXPECT_EQ(settled, 1);
    ASSERT_EQ(model.rowCount(), count);
    EXPECT_EQ(model.email(0).id, 100000 + 59);
    EXPECT_EQ(model.rowOf(1), -1);
    news.take();

    // A folder with none of the shown rows replaces them in one reset, not row by row.
    model.setEmails(longModelList(500000, count));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(news.take(), QStringList { "reset" });
    EXPECT_EQ(model.rowOf(100000), -1);
    EXPECT_GE(model.rowOf(500000), 0);
}

namespace {

// `count` entries from id `first`; an entry's fields follow from its id alone, so that two lists with the
// same ids hold equal entries.
QList<ClientEmail> idModelList(qint64 first, int count)
{
    QList<ClientEmail> emails;
    emails.reserve(count);
    for (qint64 id = first; id < first + count; ++id)
        emails.append(modelEntry(id, int(id % 60)));
    return emails;
}

// How many rows the views heard leave ('-') or come ('+') in total.
int rowsHeard(const QStringList& heard, QChar kind)
{
    int rows = 0;
    for (const QString& word : heard) {
        if (word.front() != kind)
            continue;
        const QStringList ends = word.mid(1).split("..");
        rows += ends[1].toInt() - ends[0].toInt() + 1;
    }
    return rows;
}

void settle(MailListModel& model)
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_FALSE(model.isSorting());
}

} // namespace

// A new listing of a long folder, worked out on the pool thread, is still told row by row: the rows that
// left and came and the one whose mark changed, never a reset.  The list it is compared with is the one
// shown, even when a sort in between was overtaken and never shown.
TEST(MailListModel, ALongListingIsToldRowByRowAgainstTheRowsShown)
{
    MailListModel model;
    ModelNews news(model);
    const int count = int(MailListModel::backgroundSortFrom);
    model.setEmails(idModelList(1, count));
    settle(model);
    news.take();

    QList<ClientEmail> overtaken = idModelList(2, count);
    overtaken[10].isUnread = true;
    QList<ClientEmail> latest = idModelList(3, count);
    latest[700 - 3].isUnread = true;
    model.setEmails(overtaken);
    model.setEmails(latest);
    settle(model);

    EXPECT_EQ(model.shown(), sortedEmails(latest, EmailSort::dateDesc));
    const QStringList heard = news.take();
    EXPECT_FALSE(heard.contains("reset"));
    EXPECT_EQ(rowsHeard(heard, '-'), 2); // ids 1 and 2
    EXPECT_EQ(rowsHeard(heard, '+'), 2); // the two newest ids
    EXPECT_EQ(
        heard.filter(QRegularExpression("^~")), QStringList { "~" + QString::number(model.rowOf(700)) });
}

/*
 * Turns a request to the update endpoint, with the release list as second choice, into published
 * state and one answer for the caller. A check runs through check(), fetchFeed(), decide() and
 * finish(): the first raises the count of running checks, the last lowers it, so every path has to
 * end in finish(). Settings and environment are read anew for each check, so a changed host takes
 * effect with the next one. The daily loop is built on the same check() and plans its next pass
 * only when the current one has been answered.
 */
#include "updates/UpdateChecker.h"

#include "platform/Defaults.h"

#include "TavrenANSI/KernelVersion.h"
#include "TavrenANSI/Log.h"
#include "TavrenVersion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace tavren {

namespace {

std::optional<QString> processEnvironment(const char* name)
{
    // A variable set to an empty text counts as set, and so still goes before the host from the
    // settings.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

UpdateChecker::UpdateChecker(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , network_(new QNetworkAccessManager(this))
{
    // Calling an empty std::function throws, and requestAddress() and isConfigured() call this one
    // without a test.
    if (!services_.environment)
        services_.environment = processEnvironment;
}

UpdateChecker::~UpdateChecker() = default;

UpdateChecker& UpdateChecker::shared()
{
    // Made on the first call and never deleted, so no destructor runs for it while the process
    // exits.
    static UpdateChecker* instance = new UpdateChecker({ &Defaults::standard(), &Scheduler::system(),
        processEnvironment, currentBuild(), osVersion(), std::nullopt });
    return *instance;
}

qint64 UpdateChecker::parseBuild(const QString& text)
{
    // Only ASCII digits may follow the one optional sign. toLongLong() alone would also take
    // surrounding spaces, so " 42" has to be refused here.
    const qsizetype digitsFrom = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return 0;
    for (qsizetype at = digitsFrom; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9')
            return 0;
    }
    bool ok = false;
    // "+42" gives 42 and "-7" gives -7; 9223372036854775808 is one past the 64-bit range, so `ok`
    // is false and the result is 0.
    const qint64 value = (text.startsWith(u'+') ? text.mid(1) : text).toLongLong(&ok);
    return ok ? value : 0;
}

qint64 UpdateChecker::currentBuild()
{
    return parseBuild(QStringLiteral(TAVREN_BUILD_STRING));
}

QString UpdateChecker::osVersion()
{
    const KernelVersion kernel = KernelVersion::current();
    return QStringLiteral("%1.%2").arg(kernel.major).arg(kernel.minor);
}

QString UpdateChecker::instanceId()
{
    const QVariant stored = services_.defaults->value(QLatin1String(instanceIdKey));
    // A stored value of another type, or an empty one, is replaced by a new identifier as if none
    // were there.
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    services_.defaults->setValue(QLatin1String(instanceIdKey), made);
    return made;
}

std::optional<QString> UpdateChecker::requestAddress()
{
    // The variable wins over the host setting. With neither, the return comes before instanceId(),
    // so an installation that has no endpoint gets no identifier stored.
    std::optional<QString> base = services_.environment(urlVariable);
    if (!base) {
        const QString host = services_.defaults->value(QLatin1String(serviceHostKey)).toString();
        if (host.isEmpty())
            return std::nullopt;
        base = QStringLiteral("https://%1:%2/api/update-check").arg(host).arg(servicePort);
    }
    // Inserted as they are: the service reads them unencoded.
    return *base + QStringLiteral("?product=terminal&build=") + QString::number(services_.currentBuild)
        + QStringLiteral("&os=") + services_.osVersion + QStringLiteral("&instance=") + instanceId();
}

// Looks at the same sources as check() but builds no request, so asking this never creates the
// identifier.
bool UpdateChecker::isConfigured() const
{
    return services_.environment(urlVariable)
        || !services_.defaults->value(QLatin1String(serviceHostKey)).toString().isEmpty()
        || releaseListAddress();
}

std::optional<QString> UpdateChecker::releaseListAddress() const
{
    const QString host = services_.defaults->value(QLatin1String(webHostKey)).toString();
    if (host.isEmpty())
        return std::nullopt;
    return QStringLiteral("https://%1/updates/releases.json").arg(host);
}

void UpdateChecker::fetchFeed(const QString& address, FeedDone done)
{
    const QUrl url(address, QUrl::StrictMode);
    // A relative address has no host and is refused here, as is any scheme other than http and
    // https. `done` then runs before fetchFeed() returns, not later from the event loop.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        done(std::nullopt);
        return;
    }
    QNetworkRequest request(url);
    if (services_.tls)
        request.setSslConfiguration(*services_.tls);
    QNetworkReply* reply = network_->get(request);
    // The limit runs on our scheduler, so that tests step it; the reply ends with the transfer either way.
    Scheduler::Task limit = services_.scheduler->schedule(transferLimit, reply, [reply] { reply->abort(); });
    // Nothing is read until the reply finishes, so bytesAvailable() is the whole body received so
    // far. Aborting also ends in `finished`, with an error set, so an oversized body is answered
    // as nothing through the same handler.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > bodyLimit)
            reply->abort();
    });
    // `this` is the context: once the checker is destroyed the handler no longer runs and `done`
    // is not called.
    connect(reply, &QNetworkReply::finished, this, [reply, limit, done = std::move(done)]() mutable {
        limit.cancel();
        // The reply is still emitting its signal here, so it may only be deleted later.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done(std::nullopt);
            return;
        }
        done(UpdateFeed::decode(reply->readAll()));
    });
}

void UpdateChecker::check(Done done)
{
    // Counted before anything can answer, because a refused address reaches finish() within this
    // call. The last offer stays published until decide() replaces it.
    ++runningChecks_;
    lastError_.reset();
    emit changed();
    const std::optional<QString> endpoint = requestAddress();
    const std::optional<QString> releaseList = releaseListAddress();
    if (!endpoint && !releaseList) {
        Log::debug("[Updates] No update host is configured; nothing to check");
        // Answered from the event loop like every other check, so the caller's display runs its course.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)]() mutable {
                lastError_ = QLatin1String(notConfigured);
                available_.reset();
                finish(std::move(done), std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }

    QPointer<UpdateChecker> self(this);
    auto fallBack = [self, releaseList, done](const std::optional<UpdateFeed>& feed) mutable {
        if (!self)
            return;
        // A decoded feed is final even when it offers nothing; the release list is asked only when
        // the endpoint gave no feed. With no list to ask, the missing feed goes to decide() as a
        // failure.
        if (feed || !releaseList) {
            self->decide(feed, std::move(done));
            return;
        }
        self->fetchFeed(*releaseList, [self, done](const std::optional<UpdateFeed>& listed) mutable {
            if (self)
                self->decide(listed, std::move(done));
        });
    };
    if (endpoint)
        fetchFeed(*endpoint, std::move(fallBack));
    else
        fallBack(std::nullopt);
}

QList<UpdateBuildNotes> UpdateChecker::notesFor(
    const UpdateFeed& feed, const UpdateRelease& release, qint64 current)
{
    QList<UpdateBuildNotes> notes;
    for (const UpdateBuildNotes& each : feed.whatsNew.value_or(QList<UpdateBuildNotes>())) {
        // With build 10 running and 12 offered, notes for 9 and 13 are left out and those for 11
        // and 12 kept.
        if (each.build > current && each.build <= release.build)
            notes.append(each);
    }
    // Entries with the same build keep the feed's order. Sorting has to come before the cut below,
    // so that the lowest builds are the ones dropped.
    std::stable_sort(notes.begin(), notes.end(),
        [](const UpdateBuildNotes& a, const UpdateBuildNotes& b) { return a.build > b.build; });
    if (notes.size() > notesLimit)
        notes.resize(notesLimit);
    if (!notes.isEmpty())
        return notes;
    if (release.features && !release.features->isEmpty())
        return { UpdateBuildNotes { release.build, release.date.value_or(QString()), *release.features } };
    return {};
}

void UpdateChecker::decide(const std::optional<UpdateFeed>& feed, Done done)
{
    if (!feed) {
        lastError_ = QLatin1String(unreachable);
        available_.reset();
        finish(std::move(done), std::nullopt);
        return;
    }
    // An equal build is no update: 42 offered to a running 42 clears the offer. This is an answer,
    // not a failure, so `lastError_` stays empty.
    if (!feed->terminal || feed->terminal->build <= services_.currentBuild) {
        available_.reset();
        releaseNotes_.clear();
        finish(std::move(done), std::nullopt);
        return;
    }
    available_ = feed->terminal;
    releaseNotes_ = notesFor(*feed, *feed->terminal, services_.currentBuild);
    finish(std::move(done), feed->terminal);
}

void UpdateChecker::finish(Done done, std::optional<UpdateRelease> release)
{
    // Lowered and announced before `done` runs, so a callback that asks isChecking() no longer
    // finds its own check counted.
    --runningChecks_;
    emit changed();
    if (done)
        done(release);
}

void UpdateChecker::startDailyChecks(OnOffer onOffer)
{
    // The flag is never cleared, so a second caller's `onOffer` is dropped and the first one stays
    // in use.
    if (dailyStarted_)
        return;
    dailyStarted_ = true;
    onOffer_ = std::move(onOffer);
    services_.scheduler->schedule(firstDailyWait, this, [this] { dailyPass(); });
}

void UpdateChecker::dailyPass()
{
    QPointer<UpdateChecker> self(this);
    // Runs for failed and unconfigured checks too, which is what keeps the loop alive after a day
    // without an answer.
    check([self](const std::optional<UpdateRelease>& release) {
        if (!self)
            return;
        if (release) {
            const qint64 offered
                = self->services_.defaults->value(QLatin1String(offeredBuildKey)).toLongLong();
            // A missing setting reads as 0. With 41 stored, build 42 is stored and offered; the
            // next day 42 < 42 is false and nothing is said.
            if (offered < release->build) {
                self->services_.defaults->setValue(QLatin1String(offeredBuildKey), release->build);
                if (self->onOffer_)
                    self->onOffer_(*release);
            }
        }
        // Tested again because `onOffer_` may have destroyed the checker. The interval counts from
        // this answer, not from the start of the check.
        if (self)
            self->services_.scheduler->schedule(dailyInterval, self, [self] { self->dailyPass(); });
    });
}

} // namespace tavren

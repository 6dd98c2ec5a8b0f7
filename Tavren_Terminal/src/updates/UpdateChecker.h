#pragma once

#include "updates/UpdateFeed.h"

#include "platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tavren {

class Defaults;

// Asks the update service whether a newer build exists, keeps the answer for the update windows, and in the
// background offers each new build once.  The service's host ("updateServiceHost") and the web host of the
// release list ("updateWebHost") are settings, empty by default: without them there is nothing to ask, unless
// "TAVREN_UPDATE_URL" names the endpoint.  Main thread only; waits run on the scheduler.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static constexpr const char* instanceIdKey = "tavrenInstanceId";
    static constexpr const char* offeredBuildKey = "updateOfferedBuild";
    static constexpr const char* serviceHostKey = "updateServiceHost";
    static constexpr const char* webHostKey = "updateWebHost";
    static constexpr const char* urlVariable = "TAVREN_UPDATE_URL";
    static constexpr int servicePort = 2302;
    static constexpr std::chrono::seconds transferLimit { 15 };
    static constexpr std::chrono::seconds firstDailyWait { 15 };
    static constexpr std::chrono::seconds dailyInterval { 86'400 };
    static constexpr qint64 bodyLimit = 4 << 20;

    struct Services {
        Defaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        // The value of an environment variable, or nothing when it is not set.
        std::function<std::optional<QString>(const char*)> environment;
        qint64 currentBuild = 0;
        QString osVersion; // "<major>.<minor>"
        // TLS settings for every request: the system's trust, or a test's own CA.
        std::optional<QSslConfiguration> tls;
    };

    explicit UpdateChecker(Services services, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The process's checker, on the standard settings, the system scheduler and the build from CMake.
    static UpdateChecker& shared();

    const std::optional<UpdateRelease>& available() const { return available_; }
    const QList<UpdateBuildNotes>& releaseNotes() const { return releaseNotes_; }
    // True while any check runs: overlapping checks are counted, and the one that ends last decides.
    bool isChecking() const { return runningChecks_ > 0; }
    const std::optional<QString>& lastError() const { return lastError_; }
    // The build this checker compares against: the running one, or a test's.
    qint64 runningBuild() const { return services_.currentBuild; }

    using Done = std::function<void(const std::optional<UpdateRelease>&)>;
    // Asks the endpoint, then the release list when the endpoint gives no decodable answer, and publishes
    // the result.  `done` gets the release offered, or nothing.
    void check(Done done = {});
    using FeedDone = std::function<void(const std::optional<UpdateFeed>&)>;
    // GET with a 15-second limit; status 200 and a feed that decodes, else nothing.
    void fetchFeed(const QString& address, FeedDone done);

    using OnOffer = std::function<void(const UpdateRelease&)>;
    // Starts the daily loop once per process; a later call does nothing.  The first check runs after 15
    // seconds; a build is offered once, ever ("updateOfferedBuild" is stored before `onOffer` is called).
    void startDailyChecks(OnOffer onOffer);
    bool hasStartedDailyChecks() const { return dailyStarted_; }

    // The installation's identifier, made and stored on first use.
    QString instanceId();
    // The endpoint with the query appended as it stands, even after a "?" already there; nothing when
    // neither the variable nor the host is set.
    std::optional<QString> requestAddress();
    std::optional<QString> releaseListAddress() const;

    // A signed 64-bit decimal (with an optional sign), else 0.
    static qint64 parseBuild(const QString& text);
    // The running build's number, from CMake.
    static qint64 currentBuild();
    // The running kernel's "<major>.<minor>".
    static QString osVersion();
    // The notes of the builds an update brings, highest first: whatsNew's entries in (current, offered],
    // at most `notesLimit` of them, else the release's own features with its date, else none.
    static constexpr qsizetype notesLimit = 20;
    static QList<UpdateBuildNotes> notesFor(
        const UpdateFeed& feed, const UpdateRelease& release, qint64 current);

    static constexpr const char* unreachable = "Could not reach the update server.";
    // Said instead of checking when neither the settings nor the environment name an update service.
    static constexpr const char* notConfigured
        = "No update service is set up for this copy. To check for updates, set updateServiceHost in "
          "~/.config/tavren/tavren-terminal.conf.";
    // Something to ask: the environment's endpoint, the service host or the release list's web host.
    bool isConfigured() const;

signals:
    // A published field changed.
    void changed();

private:
    void decide(const std::optional<UpdateFeed>& feed, Done done);
    void finish(Done done, std::optional<UpdateRelease> release);
    void dailyPass();

    Services services_;
    QNetworkAccessManager* network_;
    std::optional<UpdateRelease> available_;
    QList<UpdateBuildNotes> releaseNotes_;
    int runningChecks_ = 0;
    std::optional<QString> lastError_;
    bool dailyStarted_ = false;
    OnOffer onOffer_;
};

} // namespace tavren

// tavren-push-service [--notify]: reads one notification request as JSON on standard input, prints the
// notification to show as JSON on standard output; --notify also shows it on the desktop.
#include "pushservice/NotificationService.h"
#include "pushservice/PushPresenter.h"
#include "pushservice/Watchdog.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace tavren;

namespace {

// A request is a few kilobytes; more than this is not one.
constexpr qint64 requestLimit = 1 << 20;

std::chrono::milliseconds timeLimit()
{
    // Tests shorten the system's 30 seconds.
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("TAVREN_PUSH_TIME_LIMIT_MS", &ok);
    return std::chrono::milliseconds(ok && fromEnvironment >= 0 ? fromEnvironment : 30'000);
}

// Standard input up to its end; nothing when it cannot be read or holds more than a request would.
std::optional<QByteArray> readRequest()
{
    QByteArray bytes;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got == 0)
            return bytes;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() + got > requestLimit)
            return std::nullopt;
        bytes.append(chunk, got);
    }
}

void print(const PushContent& content)
{
    const QByteArray line = content.encodedRequest() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool notify = application.arguments().contains(QStringLiteral("--notify"));

    const std::optional<QByteArray> bytes = readRequest();
    const std::optional<PushContent> request = bytes ? PushContent::parseRequest(*bytes) : std::nullopt;
    if (!request) {
        std::fputs("tavren-push-service: standard input is not a notification request "
                   "(a JSON object with a \"content\" object).\n",
            stderr);
        return 2;
    }

    NotificationService service(PushLog::system());
    PushContent shown = *request;
    Watchdog watchdog(timeLimit(), [&service] {
        service.timeWillExpire();
        // The main thread may be stuck in the keyring for good: the placeholder is out, so end here.
        if (service.hasDelivered())
            std::_Exit(0);
    });
    service.didReceive(*request, [&shown](const PushContent& content) {
        print(content);
        shown = content;
    });
    watchdog.stop();

    if (notify)
        PushPresenter(QDBusConnection::sessionBus(), PushPresenter::installedSoundFolders())
            .show(shown, std::chrono::seconds(5));
    return 0;
}

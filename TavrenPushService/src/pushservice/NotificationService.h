#pragma once

#include "pushservice/PushContent.h"
#include "pushservice/PushLog.h"

#include <functional>
#include <mutex>
#include <optional>

namespace tavren {

// Turns a board's sealed push into the notification to show: the request's user info names the board's
// handle ("h") and holds the sealed payload ("c"); the board's key comes from the push store.  Any failure
// shows the placeholder, the content as it came.
//
// `didReceive` runs on the caller's thread and calls the handler once before it returns.  The watchdog may
// call `timeWillExpire` from its own thread while a keyring call hangs: the placeholder is then delivered
// at once, and the handler is not called again when the work ends.
class NotificationService {
public:
    using Handler = std::function<void(const PushContent&)>;

    explicit NotificationService(PushLog log);

    void didReceive(const PushContent& request, Handler handler);
    void timeWillExpire();
    // Whether a handler has had its content.
    bool hasDelivered() const;

    // One request, start to end, without a watchdog.
    PushContent process(const PushContent& request);

private:
    std::optional<PushContent> rewrite(const PushContent& request);
    void deliver(const PushContent& content);

    PushLog log_;
    mutable std::mutex mutex_;
    Handler handler_;
    std::optional<PushContent> placeholder_;
    bool delivered_ = false;
};

} // namespace tavren

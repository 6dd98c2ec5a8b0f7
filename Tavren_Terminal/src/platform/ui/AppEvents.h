#pragma once

#include <QObject>
#include <QString>

namespace tavren {

// Application-wide broadcasts with no sender: a menu command announces, and whichever windows are open decide
// what it means for them.  Delivered on the main thread.
class AppEvents : public QObject {
    Q_OBJECT

public:
    static constexpr const char* checkForUpdates = "com.tavren.client.checkForUpdates";
    static constexpr const char* pasteAsQuotation = "pasteAsQuotation";
    static constexpr const char* saveAsEml = "saveAsEml";
    static constexpr const char* showRawSource = "showRawSource";
    // A clicked chat notification waits in the chat notifier's `pendingTap`.
    static constexpr const char* openChatFromNotification = "openChatFromNotification";

    static AppEvents& shared();

    void post(const QString& name);

signals:
    void posted(const QString& name);
};

} // namespace tavren

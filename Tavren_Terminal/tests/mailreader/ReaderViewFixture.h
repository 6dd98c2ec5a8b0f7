#pragma once

#include "MailSessionFixture.h"

#include "mail/ui/EmailHTMLView.h"

#include <QWebEngineView>

#include <unistd.h>

namespace tavren::test {

// A mail session on the scripted transport, with the web engine ready to run offscreen.
class ReaderViewTest : public MailSessionTest {
protected:
    static void SetUpTestSuite()
    {
        // Chromium refuses its sandbox under root; the view turns it off there by itself, and so must a test
        // that starts the engine first.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // Waits until the view's latest load has finished.
    static bool waitForLoad(MailHTMLView& view, int loads)
    {
        return waitFor([&] { return view.loadCount() >= loads && view.isLoaded(); });
    }
};

inline ClientEmailDetail readerMessage(qint64 id, const QString& subject = QStringLiteral("Hello"))
{
    ClientEmailDetail email;
    email.id = id;
    email.fromUsername = QStringLiteral("bob");
    email.toUsername = QStringLiteral("alice");
    email.subject = subject;
    email.body = QStringLiteral("Body of ") + QString::number(id);
    email.date = QDateTime(QDate(2026, 5, 6), QTime(7, 8), Qt::UTC);
    return email;
}

inline ClientEmailAttachment readerAttachment(
    const QString& filename, const QString& mimeType, std::optional<QString> url = std::nullopt)
{
    ClientEmailAttachment attachment;
    attachment.filename = filename;
    attachment.mimeType = mimeType;
    if (url)
        attachment.url = QUrl(*url);
    return attachment;
}

} // namespace tavren::test

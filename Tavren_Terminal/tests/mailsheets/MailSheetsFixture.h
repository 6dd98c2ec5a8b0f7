#pragma once

#include "DebianPython.h"
#include "MailWindowFixture.h"

#include "mail/ui/MailWindowSheets.h"
#include "transfers/FileChooser.h"

#include <QDialog>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace tavren::test {

// Answers the window's archive chooser with the path the test set, at once.
class ScriptedArchiveChooser final : public FileChooser {
public:
    void chooseFile(const QString& title, std::function<void(std::optional<QString>)> done) override
    {
        titles.append(title);
        done(answer);
    }
    void chooseFileOrFolder(const QString& title, const QString& message,
        std::function<void(std::optional<QString>)> done) override
    {
        titles.append(title);
        messages.append(message);
        done(answer);
    }

    std::optional<QString> answer;
    QStringList titles;
    QStringList messages;
};

// Writes an mbox archive with Python's mailbox module (make_mbox.py): each "Label=count" gets that many
// messages labelled so.
inline bool writeMboxArchive(const QString& path, const QStringList& folders)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(debianPython(),
        QStringList { QString(TAVREN_SOURCE_DIR) + "/Tavren_Terminal/tests/mailsheets/make_mbox.py", path }
            + folders);
    // No bound of its own: a loaded machine can take long over a large archive, and ctest's timeout ends a
    // hang.
    return python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit
        && python.exitCode() == 0;
}

// The folders of the picker's worked example: 206 messages in 5 folders.
inline const QStringList exampleArchiveFolders { "Inbox=120", "Spam=30", "Trash=12", "Chat=4", "Work=40" };

// The mail window over the scripted transport, with its archive chooser scripted.
class MailSheetsTest : public MailWindowTest {
protected:
    void makeSheetsView(ClientEmailView::Pane pane = ClientEmailView::Pane::split)
    {
        ClientEmailViewServices services;
        services.scheduler = &viewClock;
        services.defaults = &defaults;
        services.openCompose
            = [this](MailSession&, const ComposeEmailState& state) { composed.append(state); };
        services.chooseSaveFile = [](QWidget*, const QString&) { return QString(); };
        services.chooseArchive = &chooser;
        view = std::make_unique<ClientEmailView>(*session, pane, services);
        view->resize(1100, 700);
        view->show();
        QApplication::setActiveWindow(view.get());
    }
    MailWindowSheets& sheets() { return view->sheets(); }

    // Runs the event loop until the last sheet's deletion (they go with deleteLater) has happened.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    ScriptedArchiveChooser chooser;
};

} // namespace tavren::test

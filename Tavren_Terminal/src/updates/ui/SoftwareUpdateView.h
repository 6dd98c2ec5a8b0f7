#pragma once

#include "updates/ui/UpdateAvailableView.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tavren {

class AppSelfInstaller;
class UpdateChecker;

// The content of the software update window: a progress display while its own check runs, then the offer,
// the confirmation that this build is the newest, or why the check failed.  Follows the checker's published
// state, background checks included.
class SoftwareUpdateView : public QWidget {
    Q_OBJECT

public:
    enum class Content { checking, offer, status };

    // `checking` true starts a check at once, as every opening of the window does.
    SoftwareUpdateView(
        UpdateChecker& checker, AppSelfInstaller& installer, bool checking = true, QWidget* parent = nullptr);

    // "Tavren Terminal build <n> is the newest version available."
    static QString upToDateMessage(qint64 build);
    // The status panel's headline for the checker's outcome.
    static QString headlineFor(const UpdateChecker& checker);

    Content content() const { return content_; }
    bool isChecking() const { return checking_; }
    UpdateAvailableView* offer() const { return offer_; }

    // Shows the progress display and runs a fresh check; the window's "check for updates" broadcast.
    void startCheck();

private:
    void follow();
    QWidget* makeChecking();
    QWidget* makeStatus();

    UpdateChecker& checker_;
    AppSelfInstaller& installer_;
    bool checking_ = false;
    Content content_ = Content::checking;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> shown_;
    QPointer<UpdateAvailableView> offer_;
};

// Closes the first window whose name begins with "software-update"; nothing when none is open.
void closeSoftwareUpdateWindow();
// The end of the program for an update: open dialogs are closed, then every window, and the program quits
// only when all of them went (a window that refuses keeps the program, and the install waits for its end).
void endForUpdate();

} // namespace tavren

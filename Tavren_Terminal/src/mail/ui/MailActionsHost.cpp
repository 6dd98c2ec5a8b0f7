/*
 * Turns changes in a MailActions object into dialogs. A change signal runs the handler for its
 * field, which as a rule drops the dialog on show and opens a new one if the field holds a value.
 * When the user closes a dialog, its finished handler clears the pointer first and the field
 * second, so a change signal raised by that finds nothing left to drop. Compose requests have no
 * dialog here: they are taken out of the field and passed to the opener.
 */
#include "mail/ui/MailActionsHost.h"

#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "boardsession/ui/ReportSheet.h"
#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "mail/ui/ComposeWindow.h"
#include "mail/ui/MailMoreDialog.h"
#include "mail/ui/MoveMessageSheet.h"

#include <QWidget>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A dialog that replaces one still open for an earlier value: the old one goes without touching the field.
template <typename Dialog> void dropDialog(QPointer<Dialog>& dialog)
{
    if (!dialog)
        return;
    Dialog* old = dialog;
    // Cleared before closing, so that code run by the close already sees no dialog on show.
    dialog = nullptr;
    // Cuts off the finished handler, which would otherwise clear the field although it may already
    // hold the next value.
    old->disconnect();
    old->close();
    // Deletion waits for the event loop, as the dialog may still be running its own code. Asking
    // for it again after the delete-on-close attribute has done so is harmless.
    old->deleteLater();
}

// open() returns at once, so the outcome comes through finished. The dialog deletes itself after
// closing, and the QPointer members then turn null by themselves.
template <typename Dialog> Dialog* presented(Dialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

} // namespace

QString MailActionsHost::queuedReportMessage()
{
    return u"The report will be sent when the board is connected again."_s;
}

// The actions object is held by reference and must outlive the host. A field set before these
// connections are made is not presented until it next changes.
MailActionsHost::MailActionsHost(MailActions& actions, Opener open, QWidget* parent)
    : QObject(parent)
    , actions_(actions)
    , open_(open ? std::move(open) : Opener([](MailSession& session, const ComposeEmailState& state) {
        ComposeWindow::open(session, state);
    }))
{
    connect(&actions_, &MailActions::moreChanged, this, &MailActionsHost::moreChanged);
    connect(&actions_, &MailActions::moveChanged, this, &MailActionsHost::moveChanged);
    connect(&actions_, &MailActions::reportChanged, this, &MailActionsHost::reportChanged);
    connect(&actions_, &MailActions::blockChanged, this, &MailActionsHost::blockChanged);
    connect(&actions_, &MailActions::reportSentChanged, this, &MailActionsHost::reportSentChanged);
    connect(&actions_, &MailActions::composeChanged, this, &MailActionsHost::composeChanged);
}

MailMoreDialog* MailActionsHost::moreDialog() const
{
    return more_;
}

MoveMessageSheet* MailActionsHost::moveSheet() const
{
    return move_;
}

ReportSheet* MailActionsHost::reportSheet() const
{
    return report_;
}

BlockConfirmation* MailActionsHost::blockConfirmation() const
{
    return block_;
}

ReportSentAlert* MailActionsHost::reportSentAlert() const
{
    return reportSent_;
}

// QObject keeps the parent without its widget type, hence the cast. Without a parent this gives
// null and the dialogs are top-level windows of their own.
QWidget* MailActionsHost::dialogParent() const
{
    return qobject_cast<QWidget*>(parent());
}

void MailActionsHost::moreChanged()
{
    const std::optional<MailTarget>& target = actions_.more();
    dropDialog(more_);
    if (!target)
        return;
    auto* dialog = new MailMoreDialog(*target, dialogParent());
    // The target is captured by value, because setMore empties the field that the outer reference
    // points into while perform still needs it.
    connect(dialog, &QDialog::finished, this, [this, dialog, target = *target] {
        const std::optional<MailRowItem> chosen = dialog->chosen();
        more_ = nullptr;
        actions_.setMore(std::nullopt);
        // After the dialog has gone, so that what the choice presents comes up on its own.
        if (chosen)
            actions_.perform(chosen->action, target);
    });
    more_ = presented(dialog);
}

void MailActionsHost::moveChanged()
{
    const std::optional<MailTarget>& target = actions_.move();
    dropDialog(move_);
    if (!target)
        return;
    // The callback has its own copy of the target and a guarded pointer to the actions, so it
    // depends neither on the field nor on this host.
    auto* sheet = new MoveMessageSheet(
        target->existingSession(), target->email, target->folder,
        [actions = QPointer<MailActions>(&actions_), target = *target](const QString& folder) {
            if (actions)
                actions->move(target, folder);
        },
        dialogParent());
    connect(sheet, &QDialog::finished, this, [this] {
        move_ = nullptr;
        actions_.setMove(std::nullopt);
    });
    move_ = presented(sheet);
}

void MailActionsHost::reportChanged()
{
    const std::optional<MailActions::Report>& report = actions_.report();
    if (report_) {
        // A sheet closed by a new value closes all the same: a report sent from it still says so.
        dropDialog(report_);
        // dropDialog has cut off finished, which makes this call when the user closes the sheet,
        // so it is made by hand.
        actions_.reportSheetClosed();
    }
    if (!report)
        return;
    auto* sheet = new ReportSheet(
        report->target,
        [actions = QPointer<MailActions>(&actions_), report = *report](
            const QString& reason, const QString& note, bool alsoBlock) {
            if (actions)
                actions->fileReport(report, reason, note, alsoBlock);
        },
        dialogParent());
    connect(sheet, &QDialog::finished, this, [this] {
        // With the pointer already null, a change signal raised by setReport skips the replacing
        // branch above, and reportSheetClosed is called once per sheet.
        report_ = nullptr;
        actions_.setReport(std::nullopt);
        actions_.reportSheetClosed();
    });
    report_ = presented(sheet);
}

void MailActionsHost::blockChanged()
{
    const std::optional<MailActions::Block>& block = actions_.block();
    dropDialog(block_);
    if (!block)
        return;
    auto* confirmation = new BlockConfirmation(
        block->name,
        [session = block->session](const QString& name) { MailActions::blockSender(session.data(), name); },
        dialogParent());
    connect(confirmation, &QDialog::finished, this, [this] {
        block_ = nullptr;
        actions_.setBlock(std::nullopt);
    });
    block_ = presented(confirmation);
}

void MailActionsHost::reportSentChanged()
{
    if (!actions_.reportSent()) {
        dropDialog(reportSent_);
        return;
    }
    // This field is a flag with no value to replace, so an alert already open stays, with the text
    // it was given when made.
    if (reportSent_)
        return;
    auto* alert = new ReportSentAlert(dialogParent());
    // Nothing has left while the board is away: the alert says when it will.
    if (!actions_.reportSentNow())
        alert->setInformativeText(queuedReportMessage());
    connect(alert, &QDialog::finished, this, [this] {
        reportSent_ = nullptr;
        actions_.setReportSent(false);
    });
    reportSent_ = presented(alert);
}

void MailActionsHost::composeChanged()
{
    if (!actions_.compose())
        return;
    // Copied first, since clearing the field destroys the request. Clearing comes before opening,
    // so that a new request made while the window opens is not wiped out. A request whose session
    // is null is dropped.
    const MailActions::Compose request = *actions_.compose();
    actions_.setCompose(std::nullopt);
    if (request.session)
        open_(*request.session, request.state);
}

} // namespace tavren

#pragma once

#include "mail/ComposeEmailState.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tavren {

class BlockConfirmation;
class MailActions;
class MailMoreDialog;
class MailSession;
class MoveMessageSheet;
class ReportSentAlert;
class ReportSheet;

// Presents what a MailActions asks for, over the widget that shows its rows: the "More" dialog, the move
// sheet, the report sheet and the "Report Sent" alert after it, the block confirmation, and a compose
// window for each compose request (taken back at once).  Each dialog is window-modal over `parent`, shown
// while its field is set, and clears the field when it closes.  Keeps no state of its own.
class MailActionsHost final : public QObject {
    Q_OBJECT

public:
    using Opener = std::function<void(MailSession&, const ComposeEmailState&)>;

    // The "Report Sent" alert's message while the report waits for the board.
    static QString queuedReportMessage();

    // An empty opener opens a ComposeWindow.
    MailActionsHost(MailActions& actions, Opener open = {}, QWidget* parent = nullptr);

    // What is on show now, else null.
    MailMoreDialog* moreDialog() const;
    MoveMessageSheet* moveSheet() const;
    ReportSheet* reportSheet() const;
    BlockConfirmation* blockConfirmation() const;
    ReportSentAlert* reportSentAlert() const;

private:
    QWidget* dialogParent() const;
    void moreChanged();
    void moveChanged();
    void reportChanged();
    void blockChanged();
    void reportSentChanged();
    void composeChanged();

    MailActions& actions_;
    Opener open_;
    QPointer<MailMoreDialog> more_;
    QPointer<MoveMessageSheet> move_;
    QPointer<ReportSheet> report_;
    QPointer<BlockConfirmation> block_;
    QPointer<ReportSentAlert> reportSent_;
};

} // namespace tavren

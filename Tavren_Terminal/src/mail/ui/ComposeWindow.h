#pragma once

#include "mail/ComposeEmailState.h"

#include <QMainWindow>
#include <QStringList>

class QMimeData;

class QAction;

namespace tavren {

class ComposeEmailView;
class ContactsHelper;
class Defaults;
class MailSession;

// What a compose window stands on; empty members take the application's own.
struct ComposeServices {
    Defaults* defaults = nullptr;
    ContactsHelper* contacts = nullptr;
};

// A window of its own for every message being written, independent of the mail window that opened it and
// of the other compose windows; found, where needed, by its class.  Files dropped anywhere on it, the
// editor included, join the draft.
class ComposeWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int width = 560;
    static constexpr int height = 480;

    // The only way a compose window is made: shown at once, centred, titled after the draft; it deletes
    // itself when closed.
    static ComposeWindow* open(MailSession& session, ComposeEmailState state, ComposeServices services = {});

    // The menu's Paste as Quotation: only the active compose window's form answers.
    static void pasteAsQuotationInActiveWindow();

    ComposeEmailView* form() const { return form_; }
    // Edit › Paste as Quotation, with its shortcut, in this window's own menu bar.
    QAction* pasteAsQuotationAction() const { return pasteAsQuotation_; }

    // The local files of a drag, or nothing when any item is not one.
    static QStringList droppedFiles(const QMimeData* mime);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dragged over a field that takes drops (the addresses, the subject, the plain body) are
    // attachments too, not text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ComposeWindow(
        MailSession& session, ComposeEmailState state, Defaults& defaults, ContactsHelper& contacts);

    void takeFileDropsOfFields();

    ComposeEmailView* form_;
    QAction* pasteAsQuotation_;
};

} // namespace tavren

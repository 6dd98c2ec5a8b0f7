#pragma once

#include "mail/ClientEmail.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavren {

class MailSession;

// "Move Message": the message's subject over one button per folder it can go to, and Cancel.  Choosing a
// folder calls `onMove` with its name and closes the sheet.  It follows the session's custom folders while
// open; without a session (it went before the sheet opened) it offers none, and Cancel still closes it.
class MoveMessageSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize sheetSize { 320, 380 };

    MoveMessageSheet(QPointer<MailSession> session, ClientEmail email, QString folder,
        std::function<void(const QString& folder)> onMove, QWidget* parent = nullptr);

    QLabel* headerLabel() const { return header_; }
    // The destination buttons, in order.
    const QList<QPushButton*>& folderButtons() const { return buttons_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void rebuild();

    QPointer<MailSession> session_;
    ClientEmail email_;
    QString folder_;
    std::function<void(const QString&)> onMove_;
    QLabel* header_;
    QVBoxLayout* list_;
    QList<QPushButton*> buttons_;
    QPushButton* cancel_;
};

} // namespace tavren

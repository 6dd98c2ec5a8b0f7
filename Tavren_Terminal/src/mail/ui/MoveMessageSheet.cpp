/*
 * A modal dialog that offers one button per folder the message can be moved to. The constructor
 * lays out the fixed frame with an empty list; rebuild() fills it, at once and again on each
 * customFoldersChanged of the session. A click passes the folder to onMove_ and then accepts the
 * dialog; Cancel rejects it without calling onMove_.
 */
#include "mail/ui/MoveMessageSheet.h"

#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

MoveMessageSheet::MoveMessageSheet(QPointer<MailSession> session, ClientEmail email, QString folder,
    std::function<void(const QString&)> onMove, QWidget* parent)
    : QDialog(parent)
    , session_(std::move(session))
    , email_(std::move(email))
    , folder_(std::move(folder))
    , onMove_(std::move(onMove))
{
    setWindowTitle(u"Move Message"_s);
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetSize);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(u"Move Message"_s, this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // The subject as written: section headers elsewhere are upper-cased, this one is not.
    header_ = new QLabel(email_.subject, this);
    // A label left to detect the format could render a subject containing tags as rich text; plain
    // text shows it literally.
    header_->setTextFormat(Qt::PlainText);
    header_->setWordWrap(true);
    QPalette secondary = header_->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, secondary));
    header_->setPalette(secondary);
    layout->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    auto* content = new QWidget(scroll);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(4, 4, 4, 4);
    list_->setSpacing(2);
    // The stretch stays the last item and keeps the buttons packed at the top.
    list_->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* box = new QDialogButtonBox(this);
    cancel_ = box->addButton(QDialogButtonBox::Cancel);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(box);

    if (session_)
        connect(session_.data(), &MailSession::customFoldersChanged, this, &MoveMessageSheet::rebuild);
    rebuild();
}

void MoveMessageSheet::rebuild()
{
    // A move started by a click may change the folders and bring rebuild() in while that button's
    // signal is still running, so the old buttons are only marked for deletion.
    for (QPushButton* button : std::as_const(buttons_))
        button->deleteLater();
    buttons_.clear();
    if (!session_)
        return;
    const QColor ink = palette().color(QPalette::ButtonText);
    for (const MailActions::MoveTarget& target :
        MailActions::moveTargets(session_->customFolders(), folder_)) {
        auto* button = new QPushButton(symbolIcon(target.symbol, ink), target.title, list_->parentWidget());
        button->setFlat(true);
        button->setStyleSheet(u"text-align: left; padding: 4px 6px;"_s);
        connect(button, &QPushButton::clicked, this, [this, folder = target.folder] {
            // onMove_ must leave this dialog alive, as accept() follows it.
            if (onMove_)
                onMove_(folder);
            accept();
        });
        // count() - 1 is the place just before the stretch: on the first build one button goes to
        // 0 and the next to 1, so the order of the targets is kept.
        list_->insertWidget(list_->count() - 1, button);
        buttons_.append(button);
    }
}

} // namespace tavren

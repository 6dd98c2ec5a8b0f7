/*
 * Builds one button for each item that MailRowItems::moreDialog gives for the target, then Cancel
 * as the default button. A click stores the item and accepts; Cancel or Escape rejects and leaves
 * chosen_ empty. The buttons are children of the dialog and are deleted with it.
 */
#include "mail/ui/MailMoreDialog.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

MailMoreDialog::MailMoreDialog(const MailTarget& target, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(target.email.subject);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    // Window managers may hide a dialog's title, so the subject heads the dialog as well.
    title_ = new QLabel(target.email.subject, this);
    // As plain text, any markup in a subject shows as it was typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);

    for (const MailRowItem& item : MailRowItems::moreDialog(target)) {
        auto* button = new QPushButton(item.text, this);
        // Push buttons in a dialog are auto-default otherwise, and Return would press the focused
        // one instead of Cancel.
        button->setAutoDefault(false);
        if (!item.symbol.isEmpty())
            button->setIcon(symbolIcon(item.symbol, palette().color(QPalette::ButtonText)));
        if (item.destructive) {
            QPalette red = button->palette();
            red.setColor(QPalette::ButtonText, namedColor(NamedColor::red, red));
            button->setPalette(red);
        }
        connect(button, &QPushButton::clicked, this, [this, item] {
            // Set before accept(), whose signals may lead the owner straight to chosen().
            chosen_ = item;
            accept();
        });
        layout->addWidget(button);
        buttons_.append(button);
    }
    layout->addSpacing(4);
    cancel_ = new QPushButton(u"Cancel"_s, this);
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel_);
}

} // namespace tavren

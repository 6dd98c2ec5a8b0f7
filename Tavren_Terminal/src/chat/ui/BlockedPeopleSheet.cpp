/*
 * Fills a window-modal dialog with one row per name and turns a press of a row's button into a
 * callback carrying that name. The constructor builds the fixed frame, a scroll area above a Done
 * button, while rebuild() fills content_ from names_. setNames replaces names_ and has the rows
 * made afresh, so the two stay in step.
 */
#include "chat/ui/BlockedPeopleSheet.h"

#include "platform/ui/SecondaryLabel.h"
#include "platform/ui/TextStyle.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

BlockedPeopleSheet::BlockedPeopleSheet(
    QStringList names, std::function<void(const QString& name)> onUnblock, QWidget* parent)
    : QDialog(parent)
    , names_(std::move(names))
    , onUnblock_(std::move(onUnblock))
    , content_(new QWidget)
{
    setWindowTitle(u"Blocked People"_s);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumSheetSize);
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of content_, which was created without a parent.
    scroll->setWidget(content_);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* done = buttons->addButton(u"Done"_s, QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    rebuild();
}

void BlockedPeopleSheet::setNames(const QStringList& names)
{
    // An equal list keeps the existing widgets, so keyboard focus isn't lost for nothing.
    if (names == names_)
        return;
    names_ = names;
    rebuild();
}

QPushButton* BlockedPeopleSheet::unblockButton(const QString& name) const
{
    for (auto* button : content_->findChildren<QPushButton*>()) {
        if (button->property("name").toString() == name)
            return button;
    }
    return nullptr;
}

void BlockedPeopleSheet::rebuild()
{
    // Direct children only: deleting a row also deletes its label and button, and a recursive
    // search would still list those afterwards.
    for (auto* child : content_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // A widget holds one layout at a time, so the old one must go before the new one is installed.
    delete content_->layout();
    auto* layout = new QVBoxLayout(content_);
    if (names_.isEmpty()) {
        layout->addWidget(secondaryLabel(u"You haven't blocked anyone on this board."_s, content_));
        layout->addStretch();
        return;
    }
    for (const QString& name : names_) {
        auto* row = new QWidget(content_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(row);
        label->setText(name);
        // A name that contains markup is shown literally.
        label->setTextFormat(Qt::PlainText);
        rowLayout->addWidget(label);
        rowLayout->addStretch();
        auto* unblock = new QPushButton(u"Unblock"_s, row);
        // The buttons all read the same, so unblockButton finds one by this property.
        unblock->setProperty("name", name);
        connect(unblock, &QPushButton::clicked, this, [this, name] {
            if (onUnblock_)
                onUnblock_(name);
        });
        rowLayout->addWidget(unblock);
        layout->addWidget(row);
    }
    auto* footer
        = secondaryLabel(u"You don't see messages, mail or posts from people you block, and they can't "
                         u"send you direct messages or mail."_s,
            content_);
    footer->setFont(textStyleFont(TextStyle::footnote, font()));
    layout->addWidget(footer);
    layout->addStretch();
}

} // namespace tavren

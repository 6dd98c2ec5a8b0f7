#include "chat/ui/AvatarPickerView.h"

#include "chat/ui/PixelAvatar.h"
#include "platform/Defaults.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

AvatarPickerView::AvatarPickerView(const QString& username, Defaults& defaults, QWidget* parent)
    : QDialog(parent)
    , defaults_(defaults)
{
    setWindowTitle(tr("Choose Avatar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Pick the avatar other people see next to %1.").arg(username.toHtmlEscaped())));
    const QString current = currentAvatar();
    constexpr int perRow = 9;
    constexpr int side = 44;
    for (const std::string& category : PixelSprite::categories()) {
        auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromStdString(category)));
        layout->addWidget(heading);
        auto* grid = new QGridLayout;
        int index = 0;
        for (const PixelSprite& sprite : PixelSprite::all()) {
            if (sprite.category != category)
                continue;
            const QString id = QString::fromStdString(sprite.id);
            auto* button = new QToolButton;
            button->setObjectName(id);
            button->setIcon(QPixmap::fromImage(PixelAvatar::render(sprite, side)));
            button->setIconSize({ side, side });
            button->setAutoRaise(true);
            button->setCheckable(true);
            button->setChecked(id == current);
            button->setToolTip(QString::fromStdString(sprite.name));
            button->setAccessibleName(QString::fromStdString(sprite.name));
            connect(button, &QToolButton::clicked, this, [this, id] { pick(id); });
            grid->addWidget(button, index / perRow, index % perRow);
            ++index;
        }
        layout->addLayout(grid);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString AvatarPickerView::currentAvatar() const
{
    return defaults_.value(settingKey).toString();
}

void AvatarPickerView::pick(const QString& spriteId)
{
    if (PixelSprite::named(spriteId.toStdString()) == nullptr)
        return;
    defaults_.setValue(settingKey, spriteId);
    accept();
}

} // namespace tavren

/*
 * Shows a small bell symbol only while the stored setting lists its board as muted. The state is
 * read once at construction and again whenever the defaults report a change of that key, so no
 * caller has to refresh it. Each read sets the flag, the name, the tooltip and the visibility
 * together.
 */
#include "home/ui/MutedBell.h"

#include "home/HomeFaces.h"
#include "home/ui/HomePalette.h"
#include "home/ui/SymbolPictures.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "platform/ui/Symbols.h"

#include <QPainter>

namespace tavren {

MutedBell::MutedBell(Favorite favorite, Defaults* defaults, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , defaults_(defaults ? *defaults : Defaults::standard())
{
    setFixedSize(side, side);
    connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(ChatNotifier::mutedBoardsKey))
            reread();
    });
    reread();
}

void MutedBell::reread()
{
    const QString stored = defaults_.stringValue(QLatin1String(ChatNotifier::mutedBoardsKey));
    muted_ = home::isMuted(stored, favorite_);
    setAccessibleName(muted_ ? home::mutedName : QString());
    setToolTip(muted_ ? home::mutedName : QString());
    // A hidden widget takes no room in a layout by default, so its neighbours close up.
    setVisible(muted_);
    update();
}

void MutedBell::paintEvent(QPaintEvent*)
{
    if (!muted_)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0,
        symbolPicture(
            QStringLiteral("bell.slash.fill"), side, HomePalette::secondary(palette()), devicePixelRatioF()));
}

} // namespace tavren

/*
 * Builds the widget row for one favourite in the constructor and keeps it fixed from then on. The
 * base class holds the favourite, and a face computed from it decides the address text and whether
 * a key mark appears. Child widgets go into nested layouts: icon, two text lines, then the button.
 * A click on the button comes back through a lambda that hands the favourite to the terminal
 * action.
 */
#include "home/ui/PlainBoardRow.h"

#include "home/HomeFaces.h"
#include "home/ui/ConnectButton.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LetterIcon.h"
#include "home/ui/MutedBell.h"
#include "home/ui/ProtocolTag.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavren {

// The order matters: the base stores the favourite first, then actions_ is filled, then face_
// reads both. An unset hasCredentials counts as no saved login.
PlainBoardRow::PlainBoardRow(Favorite favorite, BoardActions actions, QWidget* parent)
    : BoardView(std::move(favorite), parent)
    , actions_(std::move(actions))
    // Asked once per row, as for the cards.
    , face_(home::plainRowFace(favorite_, actions_.hasCredentials && actions_.hasCredentials(favorite_)))
{
    setObjectName(QStringLiteral("plainBoardRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    QColor tint = HomePalette::primary(palette());
    tint.setAlphaF(0.06f);
    row->addWidget(new LetterIcon(favorite_.name, tint, HomePalette::secondary(palette()), this));

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* name = new QLabel(favorite_.name, this);
    name->setObjectName(QStringLiteral("name"));
    // A label left to detect its format would render a name that looks like HTML as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(homeFont(HomeTextStyle::headline, font()));
    nameLine->addWidget(name);
    nameLine->addWidget(new MutedBell(favorite_, nullptr, this));
    if (face_.keyMark) {
        auto* key = new QLabel(this);
        key->setObjectName(QStringLiteral("keyMark"));
        const int side = QFontMetrics(homeFont(HomeTextStyle::caption2, font())).height();
        key->setPixmap(symbolPixmap(QStringLiteral("key.fill"), side, home::orange, devicePixelRatioF()));
        key->setAccessibleName(QStringLiteral("Login saved"));
        nameLine->addWidget(key);
    }
    nameLine->addStretch(1);
    lines->addLayout(nameLine);

    auto* addressLine = new QHBoxLayout;
    addressLine->setSpacing(5);
    addressLine->addWidget(new ProtocolTag(favorite_.connectionProtocol, this));
    auto* address = new QLabel(face_.address, this);
    address->setObjectName(QStringLiteral("address"));
    address->setTextFormat(Qt::PlainText);
    QFont mono = homeFont(HomeTextStyle::caption, font());
    // The hint steers font matching to another monospace face when the named family is not
    // installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    address->setFont(mono);
    QPalette secondary = address->palette();
    secondary.setColor(QPalette::WindowText, HomePalette::secondary(palette()));
    address->setPalette(secondary);
    addressLine->addWidget(address);
    addressLine->addStretch(1);
    lines->addLayout(addressLine);
    // The stretch factor gives the text lines all spare width, which keeps the button at the
    // trailing edge.
    row->addLayout(lines, 1);

    row->addWidget(new ConnectButton(
        [this] {
            // The action gets a local copy, so its argument stays the same even if favorite_
            // changes while it runs.
            const Favorite shown = favorite_;
            if (actions_.terminal)
                actions_.terminal(shown);
        },
        this));
}

} // namespace tavren

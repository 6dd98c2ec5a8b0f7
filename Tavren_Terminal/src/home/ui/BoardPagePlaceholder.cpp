/*
 * Shows a board's banner, its name and a button that calls the terminal action. The favourite is
 * fixed for the widget's life, while later status records are passed straight on to the banner.
 */
#include "home/ui/BoardPagePlaceholder.h"

#include "home/ui/BoardBanner.h"
#include "home/ui/HomeTextStyle.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

BoardPagePlaceholder::BoardPagePlaceholder(
    Favorite favorite, std::optional<boardstatus::Status> status, BoardActions actions, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("boardPagePlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);
    // The parameter has been moved from by now, so the member is read from here on.
    banner_ = new BoardBanner(favorite_, std::move(status), 160, this);
    banner_->setCornerRadius(18);
    column->addWidget(banner_);
    auto* name = new QLabel(favorite_.name, this);
    name->setObjectName(QStringLiteral("name"));
    // The name is shown literally, so a board called "<b>x</b>" keeps its angle brackets.
    name->setTextFormat(Qt::PlainText);
    name->setFont(homeFont(HomeTextStyle::title2, font()));
    column->addWidget(name);
    auto* open = new QPushButton(
        symbolIcon(QStringLiteral("terminal"), Qt::white), QStringLiteral("Open Terminal"), this);
    open->setObjectName(QStringLiteral("openTerminal"));
    open->setDefault(true);
    open->setMinimumHeight(36);
    connect(open, &QPushButton::clicked, this, [this] {
        // The action gets a local copy, so its argument does not depend on this widget's member.
        const Favorite shown = favorite_;
        if (actions_.terminal)
            actions_.terminal(shown);
    });
    column->addWidget(open);
    // The stretch takes the spare height and keeps the content at the top.
    column->addStretch(1);
}

void BoardPagePlaceholder::setStatus(const std::optional<boardstatus::Status>& status)
{
    banner_->setStatus(status);
}

} // namespace tavren

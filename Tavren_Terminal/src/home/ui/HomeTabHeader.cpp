/*
 * Lays out a title, a stretch and a refresh button in one row, and adds a keyboard action to the
 * tab. Button and keys hold their own copies of the refresh callback, and both skip an empty one.
 */
#include "home/ui/HomeTabHeader.h"

#include "home/ui/HomeTextStyle.h"
#include "platform/ui/SymbolIconEngine.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tavren {

HomeTabHeader::HomeTabHeader(const QString& title, QWidget* tab, std::function<void()> refresh)
    : QWidget(tab)
    , title_(new QLabel(title, this))
    , refresh_(new QToolButton(this))
{
    setObjectName(QStringLiteral("tabHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 10);
    row->setSpacing(6);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = homeFont(HomeTextStyle::title2, font());
    titleFont.setBold(true);
    title_->setFont(titleFont);
    row->addWidget(title_);
    row->addStretch(1);

    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setIcon(SymbolIconEngine::icon(QStringLiteral("arrow.clockwise"),
        { { QIcon::Normal, QIcon::Off, palette().color(QPalette::WindowText) } }));
    refresh_->setIconSize({ 18, 18 });
    refresh_->setAutoRaise(true);
    refresh_->setText(QStringLiteral("Refresh"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    refresh_->setToolTip(QStringLiteral("Refresh (F5)"));
    row->addWidget(refresh_);
    // The header is the context object, so the connection ends with it.
    connect(refresh_, &QToolButton::clicked, this, [refresh] {
        if (refresh)
            refresh();
    });

    auto* keys = new QAction(tab);
    keys->setShortcuts({ QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) });
    // With this context the keys fire while focus is on the tab or a widget inside it. That is why
    // the action is added to the tab and not to the header, which does not contain the list.
    keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(keys, &QAction::triggered, this, [refresh] {
        if (refresh)
            refresh();
    });
    tab->addAction(keys);
}

} // namespace tavren

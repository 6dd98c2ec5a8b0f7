/*
 * Shows how a shell ended and passes the button's click on to the owner; the widget itself
 * restarts nothing.
 */
#include "terminal/ui/LocalShellExitBanner.h"

#include "terminal/TerminalWindowText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

LocalShellExitBanner::LocalShellExitBanner(QWidget* parent)
    : QWidget(parent)
    , message_(new QLabel)
    , restart_(new QPushButton(u"Restart"_s))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    message_->setStyleSheet(u"color: rgb(174, 174, 178);"_s);
    layout->addWidget(message_);
    layout->addWidget(restart_);
    // The callback is looked up at each click, so it may be set after construction, and a click
    // without one does nothing.
    connect(restart_, &QPushButton::clicked, this, [this] {
        if (onRestart)
            onRestart();
    });
    // Gives the label a text from the start, as for status 0 without a signal; the owner replaces
    // it through setExit.
    setExit(0, std::nullopt);
}

void LocalShellExitBanner::setExit(int status, std::optional<int> signal)
{
    message_->setText(TerminalWindowText::exitBannerMessage(status, signal));
}

QString LocalShellExitBanner::message() const
{
    return message_->text();
}

void LocalShellExitBanner::paintEvent(QPaintEvent*)
{
    // Painted by hand in fixed colours; the 235 alpha lets a little of what lies behind show
    // through.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    // A material of its own: the window's palette turns dark red with a lost connection.
    painter.fillPath(path, QColor(44, 44, 46, 235));
}

} // namespace tavren

/*
 * A one-row bar with a notice and a button, whose click comes out as loadRequested(); the bar
 * itself neither loads anything nor hides.
 */
#include "mail/ui/RemoteContentBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

RemoteContentBar::RemoteContentBar(QWidget* parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* layout = new QHBoxLayout(this);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout->setContentsMargins(padding, 4, padding, 4);
    auto* text = new QLabel(u"Remote content was blocked."_s, this);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    load_ = new QPushButton(u"Load Remote Content"_s, this);
    layout->addWidget(load_);
    connect(load_, &QPushButton::clicked, this, &RemoteContentBar::loadRequested);
    // An explicit hide() also holds when the parent is shown, so the owner has to show the bar
    // itself.
    hide();
}

} // namespace tavren

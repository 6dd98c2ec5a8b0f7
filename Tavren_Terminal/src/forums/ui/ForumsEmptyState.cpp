/*
 * Stacks a symbol, a title and an explanation in one column, entirely in the constructor; equal
 * stretches above and below share the spare height and so keep the block in the middle.
 */
#include "forums/ui/ForumsEmptyState.h"

#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavren {

ForumsEmptyState::ForumsEmptyState(
    const QString& title, const QString& symbol, const QString& description, QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(title))
    , description_(new QLabel(description))
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto* image = new QLabel;
    // Drawn once in the colour read above, so a later palette change does not recolour the symbol.
    image->setPixmap(symbolPixmap(symbol, 40, secondary, devicePixelRatioF()));
    image->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    description_->setAlignment(Qt::AlignCenter);
    // Lets a long explanation break over several lines instead of widening the pane.
    description_->setWordWrap(true);
    QPalette faint = description_->palette();
    faint.setColor(QPalette::WindowText, secondary);
    description_->setPalette(faint);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(image);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addStretch(1);
}

} // namespace tavren

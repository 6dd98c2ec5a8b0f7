/*
 * Builds a row of two popup buttons and a hint, and turns clicks in the popups into calls on the
 * composer's controller. The constructor does all the wiring; afterwards the toolbar keeps no
 * state of its own about the colour or the text. The controller is held by reference, so it has to
 * outlive the toolbar's clicks.
 */
#include "forums/ui/ANSIComposerToolbar.h"

#include "forums/ANSIBodyRenderer.h"
#include "forums/ANSIComposerCodec.h"
#include "forums/ui/ANSIComposerController.h"
#include "platform/ui/Symbols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int swatchSize = 12;
constexpr int emojiColumns = 8;

// Scales the widget's own font, so the caption follows the system size: 10 pt becomes 8.5 pt.
QFont captionFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

ANSIComposerToolbar::ANSIComposerToolbar(
    ANSIComposerController& controller, const QString& sendHint, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const QFont caption = captionFont(this);

    colourButton_ = new QToolButton;
    colourButton_->setObjectName(u"colourMenuButton"_s);
    colourButton_->setText(u"Color"_s);
    colourButton_->setIcon(symbolIcon(u"paintpalette"_s, palette().color(QPalette::ButtonText)));
    colourButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    colourButton_->setAutoRaise(true);
    colourButton_->setFont(caption);
    colourButton_->setToolTip(QString::fromUtf8(colourTip));
    colourButton_->setPopupMode(QToolButton::InstantPopup);
    colourMenu_ = new QMenu(colourButton_);
    // No index means the default colour, which the composer stores differently from any palette
    // entry.
    colourMenu_->addAction(u"Default Color"_s, this, [this] { controller_.applyColour(std::nullopt); });
    colourMenu_->addSeparator();
    // Black is not offered: it would not show on the composer's own background.
    for (int index = 1; index < ANSIComposerCodec::paletteSize; ++index)
        colourMenu_->addAction(swatch(index), ANSIComposerCodec::colourName(index), this,
            [this, index] { controller_.applyColour(index); });
    colourButton_->setMenu(colourMenu_);
    layout->addWidget(colourButton_);

    emojiButton_ = new QToolButton;
    emojiButton_->setObjectName(u"emojiButton"_s);
    emojiButton_->setIcon(symbolIcon(u"face.smiling"_s));
    emojiButton_->setAutoRaise(true);
    emojiButton_->setToolTip(QString::fromUtf8(emojiTip));
    emojiButton_->setPopupMode(QToolButton::InstantPopup);
    emojiMenu_ = new QMenu(emojiButton_);
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setSpacing(2);
    // The list fills the grid row by row: entry 9 lands in row 9 / 8 = 1, column 9 % 8 = 1, and
    // the 24 entries make three full rows.
    const QStringList choices = emoji();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto* choice = new QToolButton;
        choice->setText(choices[i]);
        choice->setAutoRaise(true);
        // A button inside a widget action does not close the menu by itself, so that happens here,
        // before insertText gives the focus back to the composer. The text is captured by value
        // because the list is local to the constructor.
        connect(choice, &QToolButton::clicked, this, [this, text = choices[i]] {
            emojiMenu_->close();
            controller_.insertText(text);
        });
        gridLayout->addWidget(choice, int(i / emojiColumns), int(i % emojiColumns));
    }
    // A menu takes actions, not plain widgets; the widget action wraps the grid and owns it from
    // here on.
    auto* holder = new QWidgetAction(emojiMenu_);
    holder->setDefaultWidget(grid);
    emojiMenu_->addAction(holder);
    emojiButton_->setMenu(emojiMenu_);
    layout->addWidget(emojiButton_);

    layout->addStretch(1);
    hint_ = new QLabel(sendHint);
    hint_->setObjectName(u"sendHint"_s);
    hint_->setFont(caption);
    // A palette role rather than a fixed colour keeps the hint muted when the theme changes.
    hint_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint_);
}

// Uses the same palette lookup as the composer's text, so the circle shows the colour that typing
// will have.
QIcon ANSIComposerToolbar::swatch(int index)
{
    // Twice the pixels with a ratio of 2: the picture is 24 x 24, but the painter works in 12 x 12
    // units and high-density screens get a sharp edge.
    QPixmap picture(swatchSize * 2, swatchSize * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ANSIBodyRenderer::paletteColour(index));
    QColor outline(128, 128, 128);
    outline.setAlphaF(0.6);
    painter.setPen(QPen(outline, 1));
    // The 10-unit circle starts at 1, so its outline, half a unit to either side, reaches from 0.5
    // to 11.5 and is not cut off.
    painter.drawEllipse(QRectF(1, 1, swatchSize - 2, swatchSize - 2));
    // Painting has to end before the icon takes the pixmap.
    painter.end();
    return QIcon(picture);
}

QStringList ANSIComposerToolbar::emoji()
{
    // Some entries need more than one UTF-16 unit, and the heart has a variation selector as well,
    // so each is a string rather than a QChar.
    return { u"\U0001F600"_s, u"\U0001F603"_s, u"\U0001F609"_s, u"\U0001F642"_s, u"\U0001F61B"_s,
        u"\U0001F622"_s, u"\U0001F620"_s, u"\U0001F60E"_s, u"\U0001F44D"_s, u"\U0001F44E"_s, u"\U0001F44B"_s,
        u"\U0001F64F"_s, u"\u2764\uFE0F"_s, u"\U0001F525"_s, u"\u2B50"_s, u"\U0001F389"_s, u"\u2714"_s,
        u"\u2716"_s, u"\u2192"_s, u"\u2190"_s, u"\u2022"_s, u"\u00A9"_s, u"\u263A"_s, u"\u2603"_s };
}

} // namespace tavren

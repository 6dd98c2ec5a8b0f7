/*
 * Builds a fixed-size dialog of selectable picture tiles, the user's initials first and then the
 * pixel sprites by category, and stores a choice as soon as its tile is clicked. The stored
 * setting is the one source of truth: a click goes through pick into the settings, and
 * showSelection then marks the tiles from what is stored. The same marking follows changes made
 * elsewhere while the dialog is open. Closing the dialog neither saves nor reverts.
 */
#include "chat/ui/AvatarPickerView.h"

#include "chat/ui/PixelAvatar.h"
#include "chat/ui/UserAvatar.h"
#include "platform/Defaults.h"
#include "settings/MyAvatar.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace tavren {

namespace {

QColor secondaryColour(const QWidget& widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

// The base font must be sized in points, since one set in pixels reports -1. A base of 10 with a
// factor of 0.85 gives 8.5.
QFont scaledFont(const QFont& base, double factor)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

// One choice: the picture padded inside a rounded border that shows in the accent colour when selected,
// and the choice's name under it.
class AvatarTile : public QAbstractButton {
public:
    AvatarTile(QString id, QString title, QImage picture, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , id_(std::move(id))
        , picture_(std::move(picture))
    {
        // An empty id stands for the initials, so that tile needs an object name of its own.
        setObjectName(id_.isEmpty() ? AvatarPickerView::initialsTileName : id_);
        setText(title);
        setAccessibleName(title);
        setToolTip(title);
        setCheckable(true);
        // Tiles don't switch each other off; showSelection sets every mark, and can also leave
        // none set.
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFont(scaledFont(font(), 0.85)); // the small caption under a tile
        const int box = AvatarPickerView::tilePicture + 2 * AvatarPickerView::tilePadding;
        // Measured after the caption font is set, because the height includes one line of it plus
        // a gap of 4. The width never falls below the minimum that columnCount reckons with.
        setFixedSize(std::max(box, AvatarPickerView::minimumColumnWidth), box + 4 + fontMetrics().height());
    }

    const QString& id() const { return id_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const int box = AvatarPickerView::tilePicture + 2 * AvatarPickerView::tilePadding;
        // The tile can be wider than its box, so the box is centred and the caption gets the full
        // width.
        const QRectF frame((width() - box) / 2.0, 0, box, box);
        const QRectF picture = frame.adjusted(AvatarPickerView::tilePadding, AvatarPickerView::tilePadding,
            -AvatarPickerView::tilePadding, -AvatarPickerView::tilePadding);
        painter.drawImage(picture, picture_);
        const QColor accent = palette().color(QPalette::Highlight);
        if (isChecked()) {
            // A pen draws centred on its path, so the path moves in by half the border: a width of
            // 2 moves it by 1. Otherwise the outer half would be cut off at the tile's top edge.
            const double half = AvatarPickerView::borderWidth / 2.0;
            painter.setPen(QPen(accent, AvatarPickerView::borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), AvatarPickerView::borderRadius,
                AvatarPickerView::borderRadius);
        }
        painter.setPen(isChecked() ? accent : secondaryColour(*this));
        const QRect caption(0, box + 4, width(), height() - box - 4);
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
            fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    QString id_;
    QImage picture_;
};

// The grid has no parent yet; the layout it is added to takes it over.
QGridLayout* tileGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(AvatarPickerView::columnSpacing);
    grid->setVerticalSpacing(12);
    return grid;
}

// Tiles fill the grid row by row; the grid is centred in the column by stretches on both sides.
QHBoxLayout* centred(QGridLayout* grid)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addLayout(grid);
    row->addStretch();
    return row;
}

} // namespace

AvatarPickerView::AvatarPickerView(const QString& username, Defaults& defaults, QWidget* parent)
    : QDialog(parent)
    , defaults_(defaults)
{
    setWindowTitle(QStringLiteral("Your Picture"));
    setFixedSize(sheetWidth, sheetHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that is always there keeps the content's width constant, so the column count
    // can be worked out once, here, with the bar's width taken off.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(18);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int columns = columnCount(sheetWidth - 2 * padding - scrollBar);

    // Without a name there are no initials to draw, so sample letters stand in.
    const QString initialsName = username.isEmpty() ? QStringLiteral("Aa") : username;
    auto* initialsGrid = tileGrid();
    auto* initials = new AvatarTile(
        QString(), QStringLiteral("Initials"), UserAvatar::render(initialsName, tilePicture, false, {}));
    // Only AvatarTile objects may go into this list, because the code below casts its entries
    // without checking.
    tiles_.append(initials);
    initialsGrid->addWidget(initials, 0, 0);
    column->addLayout(centred(initialsGrid));

    for (const std::string& category : PixelSprite::categories()) {
        auto* group = new QVBoxLayout;
        group->setSpacing(8);
        auto* heading = new QLabel(QString::fromStdString(category));
        QFont headline = heading->font();
        headline.setBold(true);
        heading->setFont(headline);
        QPalette headingPalette = heading->palette();
        headingPalette.setColor(QPalette::WindowText, secondaryColour(*heading));
        heading->setPalette(headingPalette);
        group->addWidget(heading);
        auto* grid = tileGrid();
        // Counts the sprites of this category only, so skipped ones leave no holes. With 4
        // columns, index 5 lands in row 1, column 1.
        int index = 0;
        for (const PixelSprite& sprite : PixelSprite::all()) {
            if (sprite.category != category)
                continue;
            auto* tile = new AvatarTile(QString::fromStdString(sprite.id),
                QString::fromStdString(sprite.name), PixelAvatar::render(sprite, tilePicture));
            tiles_.append(tile);
            grid->addWidget(tile, index / columns, index % columns);
            ++index;
        }
        group->addLayout(centred(grid));
        column->addLayout(group);
    }
    auto* footnote = new QLabel(QStringLiteral(
        "Your picture shows beside your name in chat and on the Tavren boards you log in to."));
    footnote->setWordWrap(true);
    footnote->setFont(scaledFont(footnote->font(), 0.9));
    QPalette footnotePalette = footnote->palette();
    footnotePalette.setColor(QPalette::WindowText, secondaryColour(*footnote));
    footnote->setPalette(footnotePalette);
    column->addWidget(footnote);
    // Takes up spare height, so that short content stays at the top and isn't spread out.
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* buttons = new QDialogButtonBox;
    buttons->setContentsMargins(padding, padding / 2, padding, padding / 2);
    QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    // Done just closes the dialog, as the choice was stored on the click.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);

    for (QAbstractButton* button : std::as_const(tiles_)) {
        auto* tile = static_cast<AvatarTile*>(button);
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { pick(tile->id()); });
    }
    // Other settings arrive through the same signal, so the key is checked first.
    connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
        if (key == settingKey)
            showSelection();
    });
    showSelection();
}

QString AvatarPickerView::currentAvatar() const
{
    // Nothing stored comes out as an empty string, which is also the id of the initials tile.
    return MyAvatar::stored(defaults_).value_or(QString());
}

void AvatarPickerView::pick(const QString& tileId)
{
    // An id that names no sprite is ignored and leaves the setting alone; the empty id passes, as
    // it chooses the initials.
    if (!tileId.isEmpty() && PixelSprite::named(tileId.toStdString()) == nullptr)
        return;
    MyAvatar::setMyAvatar(defaults_, tileId);
    showSelection(); // the same value stored again changes nothing in the settings
}

// The number of columns that fit, where n columns need n widths but only n - 1 gaps. Adding one
// gap to the width makes the division exact: with columns of 100 and gaps of 10, a width of 430
// gives 440 / 110 = 4, while 429 gives 3. The result is at least 1, because the constructor
// divides by it.
int AvatarPickerView::columnCount(int width)
{
    return std::max(1, (width + columnSpacing) / (minimumColumnWidth + columnSpacing));
}

// An empty id finds the initials tile; an id without a tile gives null.
QAbstractButton* AvatarPickerView::tile(const QString& tileId) const
{
    for (QAbstractButton* button : tiles_)
        if (static_cast<AvatarTile*>(button)->id() == tileId)
            return button;
    return nullptr;
}

void AvatarPickerView::showSelection()
{
    // An empty result clears every mark. Setting the marks can't lead back into pick, because
    // setChecked doesn't emit clicked.
    const std::optional<QString> selected = MyAvatar::selectedTile(MyAvatar::stored(defaults_));
    for (QAbstractButton* button : std::as_const(tiles_)) {
        // A click toggles a checkable button; the mark follows the stored choice only.
        button->setChecked(selected && static_cast<AvatarTile*>(button)->id() == *selected);
    }
}

} // namespace tavren

// Writes the sheet of all built-in pixel avatars, one row per category, each sprite pixel four screen
// pixels wide, with the display names underneath.  Usage: tavren-sprite-sheet OUT.png
#include "chat/ui/PixelAvatar.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

using namespace tavren;

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when it is made.
    // With the offscreen one, the sheet can be drawn on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavren-sprite-sheet OUT.png\n");
        return 2;
    }
    constexpr int avatar = 80; // 20 cells of 4 pixels
    constexpr int cellWidth = 104;
    // 80 for the avatar, a gap of 2, 18 for the name, and 12 free before the next row.
    constexpr int cellHeight = 112;
    constexpr int labelWidth = 110;
    const auto& categories = PixelSprite::categories();
    int columns = 0;
    for (const std::string& category : categories) {
        int n = 0;
        for (const PixelSprite& sprite : PixelSprite::all())
            n += sprite.category == category;
        columns = std::max(columns, n);
    }
    // The widest category sets the number of columns, up to 9; a larger category goes on in
    // further lines.
    columns = std::min(columns, 9);
    std::vector<std::vector<const PixelSprite*>> lines;
    for (const std::string& category : categories) {
        std::vector<const PixelSprite*> line;
        for (const PixelSprite& sprite : PixelSprite::all()) {
            if (sprite.category != category)
                continue;
            // A full line is stored only when another sprite is waiting, so 9 sprites make one
            // line and 10 make lines of 9 and 1, with no empty line left over. The drawing below
            // reads the first sprite of each line and relies on this, and on each category having
            // a sprite.
            if (static_cast<int>(line.size()) == columns) {
                lines.push_back(line);
                line.clear();
            }
            line.push_back(&sprite);
        }
        lines.push_back(line);
    }
    // With 9 columns the width is 110 + 9 × 104 + 12 = 1058. The extra 12 in the height matches
    // the top margin at which the first row starts.
    QImage sheet(labelWidth + columns * cellWidth + 12, static_cast<int>(lines.size()) * cellHeight + 12,
        QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x24, 0x26, 0x33));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    std::string lastCategory;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int y = 12 + static_cast<int>(row) * cellHeight;
        const std::string& category = lines[row].front()->category;
        // Only the first line of a category gets the heading, not the lines it runs on into.
        if (category != lastCategory) {
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(QColor(0xF4F4F4));
            painter.drawText(QRect(12, y, labelWidth - 12, avatar), Qt::AlignVCenter | Qt::AlignLeft,
                QString::fromStdString(category));
            lastCategory = category;
        }
        // Back to regular weight for the names, since the heading may have left the font bold.
        font.setBold(false);
        painter.setFont(font);
        for (std::size_t column = 0; column < lines[row].size(); ++column) {
            const PixelSprite& sprite = *lines[row][column];
            // Centres the avatar in its cell, 12 from either side; the name below gets the full
            // 104 of the cell.
            const int x = labelWidth + static_cast<int>(column) * cellWidth + (cellWidth - avatar) / 2;
            PixelAvatar::paint(painter, sprite, QPointF(x, y), avatar);
            painter.setPen(QColor(0x94B0C2));
            painter.drawText(QRect(x - 12, y + avatar + 2, avatar + 24, 18), Qt::AlignHCenter | Qt::AlignTop,
                QString::fromStdString(sprite.name));
        }
    }
    painter.end();
    // The exit status tells the cases apart: 2 for a wrong call, 1 for a file that could not be
    // written, 0 for success.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "tavren-sprite-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

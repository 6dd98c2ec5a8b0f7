#pragma once

#include <QLayout>
#include <QList>

namespace tavren {

// An item's height at `width`, for items that follow their width and those that do not.
int layoutItemHeight(QLayoutItem* item, int width);
// Places `items` in rows of `columns` equal columns, `spacing` apart both ways, each row as high as its
// highest item (or only measures when `apply` is false); returns the height used.
int arrangeInColumns(
    const QList<QLayoutItem*>& items, const QRect& area, int columns, int spacing, bool apply);

// A grid of as many equal columns of at least `minimumColumnWidth` as fit, `spacing` apart both ways; each
// row as high as its highest item, items at the top of their row.  The board page's games and the games
// tab's cards use it.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT

public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    int minimumColumnWidth() const { return minimumColumnWidth_; }
    int gridSpacing() const { return spacing_; }
    // How many columns a width holds.
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    // Places every item in `area` (or only measures when `apply` is false); returns the height used.
    int arrange(const QRect& area, bool apply) const;

    int minimumColumnWidth_;
    int spacing_;
    QList<QLayoutItem*> items_;
};

} // namespace tavren

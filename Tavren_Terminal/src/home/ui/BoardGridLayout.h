#pragma once

#include <QLayout>
#include <QList>

namespace tavren {

// The boards tab's arrangement of its cards and rows.  Expanded: as many columns of at least 340 pixels as
// fit, 12 apart both ways, each row as high as its highest item, items at the top of their row.  Compact:
// one column at most 720 wide, centred, rows touching.  `setOrder` rearranges the widgets it holds
// without taking any out, so a widget under a drag stays alive.
class BoardGridLayout : public QLayout {
    Q_OBJECT

public:
    enum class Mode { expanded, compact };

    static constexpr int minimumColumnWidth = 340;
    static constexpr int gridSpacing = 12;
    static constexpr int compactMaximumWidth = 720;

    explicit BoardGridLayout(QWidget* parent = nullptr);
    ~BoardGridLayout() override;

    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    // Orders the held widgets as in `widgets` (ones not held are added; held ones not listed go last).
    void setOrder(const QList<QWidget*>& widgets);

    // How many columns a width holds in the expanded mode.
    static int columnsFor(int width);
    // The compact column in a width.
    static QRect compactColumn(const QRect& area);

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

    QList<QLayoutItem*> items_;
    Mode mode_ = Mode::expanded;
};

} // namespace tavren

#include "home/ui/InboxMailList.h"

#include "home/ui/HomePalette.h"

#include <QKeyEvent>

namespace tavren {

namespace {

// A colour with alpha laid over an opaque one.
QColor inboxListOpaqueOver(const QColor& top, const QColor& under)
{
    const qreal a = top.alphaF();
    const auto mix = [a](qreal over, qreal below) { return over * a + below * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), under.redF())), float(mix(top.greenF(), under.greenF())),
        float(mix(top.blueF(), under.blueF())));
}

} // namespace

InboxMailList::InboxMailList(QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("inboxMailList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The panel's rounded card shows through; the rows draw only their text.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    matchPanel();
}

void InboxMailList::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    if (!model)
        return;
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(model, signal, this, &InboxMailList::fitRows);
    connect(model, &QAbstractItemModel::modelReset, this, &InboxMailList::fitRows);
    connect(model, &QAbstractItemModel::layoutChanged, this, &InboxMailList::fitRows);
    // A row gains or loses its board's line.
    connect(model, &QAbstractItemModel::dataChanged, this, &InboxMailList::fitRows);
    fitRows();
}

int InboxMailList::rowsHeight() const
{
    int height = 0;
    const int rows = model() ? model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        height += sizeHintForRow(row);
    return height;
}

void InboxMailList::fitRows()
{
    setFixedHeight(rowsHeight());
    updateGeometry();
}

QSize InboxMailList::sizeHint() const
{
    return { 320, rowsHeight() };
}

QSize InboxMailList::minimumSizeHint() const
{
    return { 0, rowsHeight() };
}

// The hover buttons cover what lies under them in the row's background colour, the list's base: the
// panel's colour made opaque.
void InboxMailList::matchPanel()
{
    QPalette colours = palette();
    const QColor base = inboxListOpaqueOver(HomePalette::card(colours), HomePalette::window(colours));
    // Setting it is a palette change of its own.
    if (colours.color(QPalette::Base) == base)
        return;
    colours.setColor(QPalette::Base, base);
    setPalette(colours);
}

void InboxMailList::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRows();
    else if (event->type() == QEvent::PaletteChange)
        matchPanel();
}

void InboxMailList::keyPressEvent(QKeyEvent* event)
{
    const bool activates
        = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (activates && onActivate && currentIndex().isValid()) {
        onActivate(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace tavren

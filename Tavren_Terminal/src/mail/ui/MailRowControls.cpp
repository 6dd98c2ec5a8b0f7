/*
 * Keeps two strips of buttons on the viewport and moves them to the row under the pointer. The
 * event filter turns mouse moves into hover, which stores the index, and refresh then rebuilds the
 * buttons from what rowAt_ returns. Scrolling, resizing and model changes run refresh for the
 * index already stored. Rows are asked for afresh each time; the only copies kept are those in the
 * buttons' click handlers.
 */
#include "mail/ui/MailRowControls.h"

#include "mail/ui/MailRowButton.h"
#include "platform/ui/NamedColor.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace tavren {

namespace {

QWidget* rowEdge(QWidget* viewport)
{
    auto* edge = new QWidget(viewport);
    auto* layout = new QHBoxLayout(edge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(MailRowControls::buttonSpacing);
    edge->setAutoFillBackground(true);
    edge->hide();
    return edge;
}

// What the row view draws behind a row, so that the buttons cover what lies under them cleanly.
QColor rowBackground(const QPalette& palette, bool selected)
{
    const QColor base = palette.color(QPalette::Base);
    if (!selected)
        return base;
    const QColor accent = namedColor(NamedColor::accent, palette);
    // A selected row is 85% base and 15% accent, cut to an integer: base 255 with accent 0 gives
    // 216.
    const auto mix = [](int under, int over) { return int(under * 0.85 + over * 0.15); };
    return QColor(
        mix(base.red(), accent.red()), mix(base.green(), accent.green()), mix(base.blue(), accent.blue()));
}

} // namespace

MailRowControls::MailRowControls(QAbstractItemView& view, RowAt rowAt)
    : QObject(&view)
    , view_(view)
    , rowAt_(std::move(rowAt))
    , leading_(rowEdge(view.viewport()))
    , trailing_(rowEdge(view.viewport()))
{
    leading_->setObjectName(QStringLiteral("mailRowLeadingButtons"));
    trailing_->setObjectName(QStringLiteral("mailRowTrailingButtons"));
    // A little of the row's colour before the buttons, so that the date under them ends cleanly.
    trailing_->layout()->setContentsMargins(trailingMargin, 0, 0, 0);
    view_.setMouseTracking(true);
    // Without tracking, moves arrive only while a mouse button is held, and hovering would go
    // unseen.
    view_.viewport()->setMouseTracking(true);
    view_.viewport()->installEventFilter(this);
    // Scrolling keeps the hovered index; refresh carries the buttons along with that row, or hides
    // them once it is out of view.
    connect(view_.verticalScrollBar(), &QScrollBar::valueChanged, this, &MailRowControls::refresh);
    connect(&view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const std::optional<MailMessageRow> row = rowAt_(index); row && row->onTap)
            row->onTap();
    });
    // These connections go to the model the view has now, so the view needs its model before this
    // object is constructed.
    if (QAbstractItemModel* model = view_.model()) {
        // The row under the pointer may have gone or changed its read state.
        connect(model, &QAbstractItemModel::modelReset, this, &MailRowControls::refresh);
        connect(model, &QAbstractItemModel::layoutChanged, this, &MailRowControls::refresh);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &MailRowControls::refresh);
        connect(model, &QAbstractItemModel::rowsInserted, this, &MailRowControls::refresh);
        connect(model, &QAbstractItemModel::dataChanged, this, &MailRowControls::refresh);
    }
}

QList<MailRowButton*> MailRowControls::buttons() const
{
    QList<MailRowButton*> out;
    for (const QPointer<MailRowButton>& button : buttons_)
        if (button)
            out.append(button);
    return out;
}

void MailRowControls::hover(const QModelIndex& index)
{
    // The persistent index follows its row when others are inserted or removed, and turns invalid
    // when the row itself goes, on which refresh hides both strips.
    hovered_ = index;
    refresh();
}

void MailRowControls::refresh()
{
    for (const QPointer<MailRowButton>& button : std::as_const(buttons_)) {
        // A button may be the one whose click is being handled: it goes once the click is done.
        if (button) {
            button->hide();
            button->deleteLater();
        }
    }
    buttons_.clear();
    const std::optional<MailMessageRow> row = hovered_.isValid() ? rowAt_(hovered_) : std::nullopt;
    const QRect rect = row ? view_.visualRect(hovered_) : QRect();
    if (!row || !rect.isValid() || !rect.intersects(view_.viewport()->rect())) {
        leading_->hide();
        trailing_->hide();
        return;
    }
    const bool selected = view_.selectionModel() && view_.selectionModel()->isSelected(hovered_);
    for (QWidget* edge : { leading_, trailing_ }) {
        QPalette palette = edge->palette();
        palette.setColor(QPalette::Window, rowBackground(view_.palette(), selected));
        edge->setPalette(palette);
    }
    // fill has to run before the strips are placed: it fixes the width from which the trailing
    // strip's position is worked out.
    fill(leading_, MailRowItems::leadingButtons(row->target), *row);
    fill(trailing_, MailRowItems::trailingButtons(row->target), *row);
    // As tall as the row, so that what the buttons cover is covered whole.
    for (QWidget* edge : { leading_, trailing_ })
        edge->setFixedHeight(rect.height() - 2);
    leading_->move(rect.left() + leadingMargin, rect.top() + 1);
    // QRect::right() is the last pixel inside, hence the + 1. With a row from 0 to 299 and a strip
    // 80 wide, x is 299 - 6 - 80 + 1 = 214, so the strip ends at 293 and 6 pixels stay free.
    trailing_->move(rect.right() - trailingMargin - trailing_->width() + 1, rect.top() + 1);
}

void MailRowControls::fill(QWidget* edge, const QList<MailRowItem>& items, const MailMessageRow& row)
{
    auto* layout = static_cast<QHBoxLayout*>(edge->layout());
    for (const MailRowItem& item : items) {
        auto* button = new MailRowButton(item, edge);
        // The copies tie the click to the message the button was made for, whatever is hovered by
        // then.
        connect(button, &QAbstractButton::clicked, this, [row, item] { row.perform(item); });
        layout->addWidget(button);
        buttons_.append(button);
    }
    edge->setVisible(!items.isEmpty());
    edge->setFixedWidth(edge->layout()->sizeHint().width());
    edge->raise();
}

QMenu* MailRowControls::showContextMenu(const QModelIndex& index, const QPoint& globalPos)
{
    const std::optional<MailMessageRow> row = index.isValid() ? rowAt_(index) : std::nullopt;
    if (!row)
        return nullptr;
    QMenu* menu = row->contextMenu(&view_);
    // lastMenu_ is a QPointer, so it turns null when the closed menu deletes itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    lastMenu_ = menu;
    menu->popup(globalPos);
    return menu;
}

bool MailRowControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_.viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QModelIndex index = view_.indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Moves within one row change nothing; a rebuild on each would replace the strips' buttons
        // again and again.
        if (QPersistentModelIndex(index) != hovered_)
            hover(index);
        break;
    }
    case QEvent::Leave:
        // Moving onto a button is no Leave for the viewport, as the button is its descendant.
        hover({});
        break;
    case QEvent::Resize:
        refresh();
        break;
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // The event is consumed only when a menu was shown; otherwise it goes on to the view.
        if (showContextMenu(view_.indexAt(menuEvent->pos()), menuEvent->globalPos()))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavren

/*
 * Shows a manager's file transfers as a scrolling list with a Clear button, or a short label when
 * there are none. Insertions, removals, edits and resets in the manager's model all lead to
 * `rebuild`, which discards the rows and makes new ones from the manager's current list. `makeRow`
 * puts one row together and leaves the wording, the colour name and the choice of optional parts
 * to `TransferRowText`.
 */
#include "terminal/ui/TransferListView.h"

#include "terminal/TerminalWindowText.h"
#include "terminal/ui/TerminalSymbols.h"
#include "transfers/FileTransferList.h"
#include "transfers/FileTransferManager.h"
#include "transfers/FileViewer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* smallLabel(const QString& text, const QString& colorName)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    // The size follows the default font: 10 points become 8.
    font.setPointSizeF(font.pointSizeF() * 0.8);
    label->setFont(font);
    // `HexArgb` writes the alpha value first, the order Qt style sheets read: the grey for
    // "secondary" becomes #ff8e8e93.
    label->setStyleSheet(u"color: "_s + stateColor(colorName).name(QColor::HexArgb) + u';');
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TransferListView::TransferListView(FileTransferManager& manager, QWidget* parent)
    : QWidget(parent)
    , manager_(&manager)
{
    setFixedWidth(listWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 6);
    auto* title = new QLabel(u"File Transfers"_s);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch();
    clearButton_ = new QPushButton(u"Clear"_s);
    clearButton_->setFlat(true);
    header->addWidget(clearButton_);
    layout->addLayout(header);
    layout->addWidget(divider());

    emptyLabel_ = new QLabel(u"No transfers"_s);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setMinimumHeight(60);
    emptyLabel_->setStyleSheet(u"color: "_s + stateColor(u"secondary"_s).name(QColor::HexArgb) + u';');
    layout->addWidget(emptyLabel_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(80);
    scroll->setMaximumHeight(400);
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    scroll->setWidget(rows_);
    scroll_ = scroll;
    layout->addWidget(scroll);

    connect(clearButton_, &QPushButton::clicked, this, [this] {
        if (manager_)
            manager_->clearFinished();
    });
    FileTransferList* model = manager.model();
    // These two signals share one signature, so one loop can take both; `dataChanged` and
    // `modelReset` have different ones and are connected singly.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(model, signal, this, &TransferListView::rebuild);
    connect(model, &QAbstractItemModel::dataChanged, this, &TransferListView::rebuild);
    connect(model, &QAbstractItemModel::modelReset, this, &TransferListView::rebuild);
    // Transfers that are already in the manager send no signal, so the first fill is done
    // directly.
    rebuild();
}

// This runs on data changes too, so a row lives only until the next notification and no pointer to
// its widgets may be kept.
void TransferListView::rebuild()
{
    if (!manager_)
        return;
    const QList<FileTransfer>& transfers = manager_->transfers();
    clearButton_->setVisible(manager_->model()->hasFinished());
    emptyLabel_->setVisible(transfers.isEmpty());
    scroll_->setVisible(!transfers.isEmpty());
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        // `takeAt` hands over the layout item but does not delete its widget, so both are deleted
        // here. The stretch at the end has no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    for (const FileTransfer& transfer : transfers) {
        rowsLayout_->addWidget(makeRow(transfer));
        auto* line = divider();
        line->setContentsMargins(12, 0, 0, 0);
        rowsLayout_->addWidget(line);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    rowsLayout_->addStretch();
}

QWidget* TransferListView::makeRow(const FileTransfer& transfer)
{
    auto* row = new QWidget;
    row->setObjectName(u"transferRow"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    // One colour name tints both the direction icon and the state's label, so the two agree.
    const QString colorName = TransferRowText::stateColorName(transfer.state);

    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(TransferRowText::directionSymbol(transfer.direction), stateColor(colorName))
                        .pixmap(20, 20));
    layout->addWidget(icon);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new QLabel(TransferRowText::name(transfer));
    name->setObjectName(u"filename"_s);
    column->addWidget(name);
    if (TransferRowText::showsProgress(transfer)) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        // The bar counts in whole steps, so the fraction is scaled to thousandths: 0.4567 gives
        // 456, with the rest cut off.
        bar->setValue(int(TransferRowText::progress(transfer) * 1000));
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        column->addWidget(bar);
    }
    auto* status = new QHBoxLayout;
    status->addWidget(smallLabel(FileTransfer::rawValue(transfer.state), colorName));
    if (const auto rate = TransferRowText::rateText(transfer))
        status->addWidget(smallLabel(*rate, u"secondary"_s));
    if (const auto left = TransferRowText::timeLeftText(transfer))
        status->addWidget(smallLabel(*left, u"secondary"_s));
    // Rate and time left stay beside the state, while the size moves to the right edge.
    status->addStretch();
    if (const auto size = TransferRowText::sizeText(transfer))
        status->addWidget(smallLabel(*size, u"secondary"_s));
    column->addLayout(status);
    if (TransferRowText::offersReveal(transfer)) {
        auto* reveal = new QPushButton(QString::fromLatin1(revealLabel));
        reveal->setFlat(true);
        // The path is copied into the handler because `transfer` is a reference into the manager's
        // list, which may have changed by the time of the click. `savedURL` is read only after
        // `offersReveal` has agreed.
        const QString path = transfer.savedURL->toLocalFile();
        connect(reveal, &QPushButton::clicked, this, [this, path] {
            // `onReveal` is looked up at the click, so it can be set after the rows were made;
            // when set, it replaces the file viewer.
            if (onReveal)
                onReveal(path);
            else
                FileViewer::showItem(path);
        });
        column->addWidget(reveal, 0, Qt::AlignLeft);
    }
    if (const auto reason = TransferRowText::failureText(transfer)) {
        auto* label = smallLabel(*reason, u"secondary"_s);
        // The list has a fixed width, so a long reason has to wrap.
        label->setWordWrap(true);
        column->addWidget(label);
    }
    layout->addLayout(column, 1);
    return row;
}

} // namespace tavren

/*
 * Builds the share sheet's widgets and keeps them in step with one ShareModel. Control runs in a
 * loop: a widget calls the model, the model's change signals call the show methods, and those
 * write the model's state back to the widgets. Buttons, shortcuts and the message field share
 * postIfEnabled() and cancel(), and ShareSheetRules decides what is visible or enabled. The search
 * is the exception, going straight to the list model.
 */
#include "shareui/ShareView.h"

#include "share/ShareModel.h"
#include "shareui/AttachmentThumb.h"
#include "shareui/ShareDestinationDelegate.h"
#include "shareui/ShareDestinationListModel.h"
#include "shareui/ShareSheetRules.h"

#include "home/ui/HomeTextStyle.h"
#include "platform/ui/Symbols.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// These values are positions in the stacked widgets, so the pages must be inserted in this order;
// an insert beyond the end would just append and shift the numbers.
enum MainPage { emptyPage = 0, listPage = 1 };
enum StatePage { loadingPage = 0, errorPage = 1, destinationsPage = 2 };

// The context is the one ShareSheetRules uses for its section titles, so the sheet's texts are
// looked up together.
QString uiText(const char* text)
{
    return QCoreApplication::translate("ShareView", text);
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QColor secondaryColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

QProgressBar* busyIndicator()
{
    auto* bar = new QProgressBar;
    // An empty range makes the bar run as a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

ShareView::ShareView(ShareModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , listModel_(new ShareDestinationListModel(this))
{
    setMinimumSize(380, 440);
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    title_ = new QLabel(uiText("Share to Chat"));
    title_->setFont(homeFont(HomeTextStyle::headline, font()));
    title_->setAlignment(Qt::AlignCenter);
    title_->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(title_);
    layout->addWidget(divider());

    mainStack_ = new QStackedWidget;
    mainStack_->insertWidget(emptyPage, makeEmptyState());
    mainStack_->insertWidget(listPage, makeListArea());
    layout->addWidget(mainStack_, 1);
    layout->addWidget(divider());
    layout->addWidget(makeButtons());

    // The title is also the alert's text: a window title is all some window managers show, and none here.
    alert_ = new QMessageBox(
        QMessageBox::Warning, uiText("Couldn't Share"), uiText("Couldn't Share"), QMessageBox::Ok, this);
    alert_->setTextFormat(Qt::PlainText);
    alert_->setWindowModality(Qt::WindowModal);
    // The model owns the error and showAlert() only mirrors it, so ending the box has to be
    // reported back.
    connect(alert_, &QMessageBox::finished, this, [this] { model_.dismissPostError(); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ShareView::cancel);
    // Qt has separate keys for the main Return and the keypad's Enter. The message field takes
    // both for itself, which is why eventFilter() handles them there.
    for (const int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &ShareView::postIfEnabled);
    }

    connect(&model_, &ShareModel::boardChanged, this, &ShareView::showBoards);
    // setLists() takes the three lists together, so a change in one of them passes all three
    // again.
    connect(&model_, &ShareModel::roomsChanged, this, &ShareView::showLists);
    connect(&model_, &ShareModel::recentChanged, this, &ShareView::showLists);
    connect(&model_, &ShareModel::peopleChanged, this, &ShareView::showLists);
    connect(&model_, &ShareModel::destinationChanged, this,
        [this] { listModel_->setChosen(model_.destination()); });
    connect(&model_, &ShareModel::loadingChanged, this, &ShareView::showState);
    connect(&model_, &ShareModel::loadErrorChanged, this, &ShareView::showState);
    connect(&model_, &ShareModel::textChanged, this, &ShareView::showText);
    connect(&model_, &ShareModel::filesChanged, this, &ShareView::showFiles);
    connect(&model_, &ShareModel::postingChanged, this, &ShareView::showButtons);
    connect(&model_, &ShareModel::canPostChanged, this, &ShareView::showButtons);
    connect(&model_, &ShareModel::postErrorChanged, this, &ShareView::showAlert);

    // The model may hold state from before the connections were made, and no signal will report
    // that, so each part is filled once by hand. The widgets must all exist by now.
    showBoards();
    showLists();
    listModel_->setChosen(model_.destination());
    showText();
    showFiles();
    showState();
    showButtons();
}

QWidget* ShareView::makeEmptyState()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    // This stretch and the equal one at the end share the spare height, which centres the content
    // vertically.
    layout->addStretch(1);
    auto* symbol = new QLabel;
    symbol->setPixmap(
        symbolPixmap(u"bubble.left.and.bubble.right"_s, 44, secondaryColor(this), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    layout->addSpacing(8);
    auto* heading = new QLabel(uiText("No Boards"));
    QFont headingFont = homeFont(HomeTextStyle::title2, font());
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* description = new QLabel(
        uiText("Add a Tavren BBS board and log in to it in Tavren Terminal, then share to it here."));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setTextFormat(Qt::PlainText);
    QPalette palette = description->palette();
    // A label draws its text in the WindowText role, so the dimmed colour is put there, in the
    // label's own palette.
    palette.setColor(QPalette::WindowText, secondaryColor(this));
    description->setPalette(palette);
    layout->addWidget(description);
    layout->addStretch(1);
    return page;
}

// Stacks the search, the message, the tiles and the board row at their own heights and gives the
// rest to the state pages. The members created here are used by the show methods, so this has to
// run before the first of those.
QWidget* ShareView::makeListArea()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    search_ = new QLineEdit;
    search_->setPlaceholderText(uiText("Search rooms and people"));
    search_->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 0);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);
    connect(search_, &QLineEdit::textChanged, listModel_, &ShareDestinationListModel::setSearch);

    auto* composer = new QVBoxLayout;
    composer->setContentsMargins(10, 0, 10, 0);
    composer->setSpacing(8);
    message_ = new QPlainTextEdit;
    message_->setPlaceholderText(uiText("Add a message"));
    // Tab moves on to the next widget instead of typing a tab character, so the keyboard can leave
    // the field.
    message_->setTabChangesFocus(true);
    message_->installEventFilter(this);
    composer->addWidget(message_);
    // Each edit goes to the model at once. If the model answers with textChanged, showText() finds
    // both texts equal and does not write again, which ends the loop.
    connect(message_, &QPlainTextEdit::textChanged, this, [this] {
        model_.setText(message_->toPlainText());
        resizeMessageField();
    });

    strip_ = new QScrollArea;
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is exactly one tile high, so a scroll bar would take its space from the tiles.
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner widget follows its layout's size, so showFiles() can add and remove tiles without
    // resizing it.
    strip_->setWidgetResizable(true);
    strip_->setFixedHeight(AttachmentThumb::pictureSide);
    auto* tiles = new QWidget;
    tiles_ = new QHBoxLayout(tiles);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(8);
    tiles_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strip_->setWidget(tiles);
    composer->addWidget(strip_);
    layout->addLayout(composer);

    boardRow_ = new QWidget;
    auto* boardLayout = new QHBoxLayout(boardRow_);
    boardLayout->setContentsMargins(10, 0, 10, 0);
    auto* boardLabel = new QLabel(uiText("Board"));
    boardPicker_ = new QComboBox;
    boardLabel->setBuddy(boardPicker_);
    boardLayout->addWidget(boardLabel);
    boardLayout->addWidget(boardPicker_, 1);
    layout->addWidget(boardRow_);
    // activated comes from the user's choice only, not from setCurrentIndex(), so showBoards() can
    // set the index without selecting a board again. The range test covers a box whose entries do
    // not match the model's boards at that moment.
    connect(boardPicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < model_.boards().size())
            model_.select(model_.boards().at(index));
    });

    stateStack_ = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QHBoxLayout(loading);
    auto* spinner = busyIndicator();
    spinner->setFixedWidth(120);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignTop);
    loadingLayout->addStretch(1);
    stateStack_->insertWidget(loadingPage, loading);

    auto* error = new QWidget;
    auto* errorLayout = new QVBoxLayout(error);
    errorLayout->setContentsMargins(12, 4, 12, 4);
    loadError_ = new QLabel;
    loadError_->setWordWrap(true);
    loadError_->setTextFormat(Qt::PlainText); // a board's words, never markup
    QPalette palette = loadError_->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(this));
    loadError_->setPalette(palette);
    tryAgain_ = new QPushButton(uiText("Try Again"));
    tryAgain_->setAutoDefault(false);
    connect(tryAgain_, &QPushButton::clicked, &model_, &ShareModel::loadTargets);
    errorLayout->addWidget(loadError_);
    errorLayout->addWidget(tryAgain_, 0, Qt::AlignLeft);
    errorLayout->addStretch(1);
    stateStack_->insertWidget(errorPage, error);

    list_ = new QListView;
    list_->setModel(listModel_);
    list_->setItemDelegate(new ShareDestinationDelegate(list_));
    // The chosen row is marked by the delegate's check mark from the model's role, so the view
    // keeps no selection of its own.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    // Rows are laid out 200 at a time with the event loop running in between, so a long list does
    // not hold up typing in the search.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(200);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(list_, &QListView::clicked, this, &ShareView::choose);
    // activated adds the keyboard. Where the platform activates on a single click both signals
    // come for one click, and choose() then just sets the same destination twice.
    connect(list_, &QListView::activated, this, &ShareView::choose);
    stateStack_->insertWidget(destinationsPage, list_);
    layout->addWidget(stateStack_, 1);
    return page;
}

QWidget* ShareView::makeButtons()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addStretch(1);
    cancel_ = new QPushButton(uiText("Cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &ShareView::cancel);
    layout->addWidget(cancel_);
    post_ = new QPushButton(uiText("Post"));
    post_->setDefault(true);
    connect(post_, &QPushButton::clicked, this, &ShareView::postIfEnabled);
    layout->addWidget(post_);
    // The indicator sits in the row beside "Post"; showButtons() keeps exactly one of the two
    // visible.
    posting_ = busyIndicator();
    posting_->setFixedWidth(60);
    posting_->setMaximumHeight(10);
    layout->addWidget(posting_, 0, Qt::AlignVCenter);
    return row;
}

// The field is one line high when empty and stops growing at six.
int ShareView::messageLines(int textLines)
{
    return std::clamp(textLines, 1, 6);
}

void ShareView::resizeMessageField()
{
    // Visual lines, so that a long line that wraps grows the field too.
    int lines = 0;
    // A block that has not been laid out yet reports no lines and still counts as one. Three
    // paragraphs of which one wraps once give 1 + 2 + 1 = 4.
    for (QTextBlock block = message_->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int lineHeight = message_->fontMetrics().lineSpacing();
    // Everything in the field's height that is not text: the frame and the document margin on both
    // sides, the contents margins, and 2 to spare.
    const int frame = 2 * message_->frameWidth() + int(2 * message_->document()->documentMargin())
        + message_->contentsMargins().top() + message_->contentsMargins().bottom() + 2;
    // Up to six lines fit, so the scroll bar stays off and takes no width. At seven the height
    // remains that of six lines and the bar may appear.
    message_->setVerticalScrollBarPolicy(
        lines > messageLines(lines) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    message_->setFixedHeight(messageLines(lines) * lineHeight + frame);
}

void ShareView::showState()
{
    using ShareSheetRules::MainArea;
    const MainArea area = ShareSheetRules::mainArea(
        !model_.boards().isEmpty(), model_.loading(), model_.loadError().has_value());
    // Without boards the inner stack is left as it was, since the empty page covers it.
    mainStack_->setCurrentIndex(area == MainArea::noBoards ? emptyPage : listPage);
    switch (area) {
    case MainArea::noBoards:
        break;
    case MainArea::loading:
        stateStack_->setCurrentIndex(loadingPage);
        break;
    case MainArea::loadError:
        // This case is reached only when has_value() was true above, so the error can be
        // dereferenced.
        loadError_->setText(*model_.loadError());
        stateStack_->setCurrentIndex(errorPage);
        break;
    case MainArea::destinations:
        stateStack_->setCurrentIndex(destinationsPage);
        break;
    }
}

void ShareView::showBoards()
{
    const QList<ShareBoard>& boards = model_.boards();
    boardRow_->setVisible(ShareSheetRules::showsBoardPicker(boards.size(), model_.board().has_value()));
    if (boardPicker_->count() != boards.size()) {
        boardPicker_->clear();
        for (const ShareBoard& board : boards)
            boardPicker_->addItem(board.name);
    }
    // With no board, or one that is not in the list, this is -1, which leaves the combo box
    // without a current entry.
    const qsizetype chosen = model_.board() ? boards.indexOf(*model_.board()) : -1;
    boardPicker_->setCurrentIndex(int(chosen));
}

void ShareView::showLists()
{
    listModel_->setLists(model_.rooms(), model_.recent(), model_.people());
}

void ShareView::showText()
{
    // Setting the text resets the cursor and the undo history, so it is done only for a real
    // difference, not for the echo of the user's own typing.
    if (message_->toPlainText() != model_.text())
        message_->setPlainText(model_.text());
    // This also runs when the texts are equal, so the first call gives an empty field its height.
    resizeMessageField();
}

void ShareView::showFiles()
{
    // A tile decodes its picture once: the tiles of files still listed are kept, in the new order.
    QHash<QString, AttachmentThumb*> existing;
    // takeAt() hands over the layout item but leaves the widget alive in the container, so the
    // item is deleted here and the tile is kept for the next step.
    while (QLayoutItem* item = tiles_->takeAt(0)) {
        if (auto* tile = qobject_cast<AttachmentThumb*>(item->widget()))
            existing.insert(tile->path(), tile);
        delete item;
    }
    for (const QString& file : model_.files()) {
        // take() also removes the tile from the hash, so what is left after the loop belongs to
        // files no longer listed. Going from A, B to B, C moves the tile of B, makes one for C and
        // deletes that of A.
        AttachmentThumb* tile = existing.take(file);
        tiles_->addWidget(tile ? tile : new AttachmentThumb(file));
    }
    qDeleteAll(existing);
    strip_->setVisible(!model_.files().isEmpty());
}

void ShareView::showButtons()
{
    const ShareSheetRules::Buttons buttons = ShareSheetRules::buttons(model_.posting(), model_.canPost());
    post_->setVisible(!buttons.showsProgress);
    post_->setEnabled(buttons.postEnabled);
    posting_->setVisible(buttons.showsProgress);
}

void ShareView::showAlert()
{
    if (!model_.postError()) {
        if (alert_->isVisible())
            alert_->hide();
        return;
    }
    alert_->setInformativeText(*model_.postError());
    // open() returns at once, and the user's answer arrives through the finished signal. If the
    // box is already up, a new error only replaces its text.
    if (!alert_->isVisible())
        alert_->open();
}

void ShareView::choose(const QModelIndex& index)
{
    // A header has no destination, so clicking one leaves the present choice as it is.
    if (const std::optional<ShareDestination> destination = listModel_->destination(index.row()))
        model_.setDestination(destination);
}

void ShareView::postIfEnabled()
{
    // The rules are asked again because the shortcuts and the message field come here without
    // passing through the button, whose disabled state would not stop them.
    if (ShareSheetRules::buttons(model_.posting(), model_.canPost()).postEnabled)
        model_.post();
}

void ShareView::cancel()
{
    // Only the model is told; what happens to the window is up to whoever handles the model's
    // cancel callback.
    model_.cancel();
}

bool ShareView::eventFilter(QObject* watched, QEvent* event)
{
    // In the message field Return posts, as everywhere in the sheet; Shift+Return starts a new line.
    if (watched == message_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            postIfEnabled();
            // Reporting the key as handled keeps the field from adding a line break. Shift+Return
            // falls through to the field's normal handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShareView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // Only the kinds of data on offer are checked here; whether they give any items is found out
    // in dropEvent().
    if (mime && (mime->hasUrls() || mime->hasText() || mime->hasImage()))
        event->acceptProposedAction();
}

void ShareView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData())
        return;
    const QList<SharedItem> items = SharedItem::fromDrop(*event->mimeData());
    // A drop that yields no items is not accepted and not announced.
    if (items.isEmpty())
        return;
    event->acceptProposedAction();
    // The view does not load the items itself; the signal leaves that to its listener.
    emit dropped(items);
}

} // namespace tavren

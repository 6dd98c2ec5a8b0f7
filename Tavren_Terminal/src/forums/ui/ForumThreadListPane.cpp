#include "forums/ui/ForumThreadListPane.h"

#include "forums/ForumsSession.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QColor secondaryColor(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QLabel* tinted(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFont scaled(QFont font, qreal factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// One thread row: the subject line, who and when, and the preview.
QWidget* threadRow(const ForumThreadRowFace& face, const QPalette& palette)
{
    const QColor secondary = secondaryColor(palette);
    const QColor accent = palette.color(QPalette::Highlight);
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(3);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (face.showsUnread) {
        auto* dot = new QLabel;
        dot->setObjectName(u"unreadDot"_s);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(u"background: %1; border-radius: 4px;"_s.arg(accent.name()));
        first->addWidget(dot);
    }
    auto* subject = new QLabel(face.subject);
    subject->setObjectName(u"subject"_s);
    QFont subjectFont = subject->font();
    subjectFont.setWeight(face.showsUnread ? QFont::Bold : QFont::Medium);
    subject->setFont(subjectFont);
    first->addWidget(subject, 1);
    if (face.showsUnread) {
        auto* count = tinted(new QLabel(face.unreadText), accent);
        count->setObjectName(u"unreadCount"_s);
        count->setFont(scaled(count->font(), 0.8, true));
        first->addWidget(count);
    }
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    const QFont caption = scaled(row->font(), 0.85);
    if (face.showsReplyArrow) {
        auto* arrow = new QLabel;
        arrow->setPixmap(symbolPixmap(u"arrowshape.turn.up.left"_s, 11, secondary));
        second->addWidget(arrow);
    }
    auto* who = tinted(new QLabel(face.who), face.whoIsAccent ? accent : secondary);
    who->setObjectName(u"who"_s);
    who->setFont(caption);
    second->addWidget(who);
    auto* time = tinted(new QLabel(ForumsViewModel::timeText(face.time)), secondary);
    time->setFont(caption);
    second->addWidget(time);
    second->addStretch(1);
    if (face.replyCount) {
        auto* replies = tinted(new QLabel(QString::number(*face.replyCount)), secondary);
        replies->setObjectName(u"replyCount"_s);
        replies->setFont(caption);
        auto* bubble = new QLabel;
        bubble->setPixmap(symbolPixmap(u"bubble.left"_s, 11, secondary));
        second->addWidget(replies);
        second->addWidget(bubble);
    }
    column->addLayout(second);

    if (face.preview) {
        auto* preview = tinted(new QLabel(*face.preview), secondary);
        preview->setObjectName(u"preview"_s);
        preview->setFont(scaled(row->font(), 0.95));
        preview->setWordWrap(true);
        // At most two lines.
        preview->setMaximumHeight(QFontMetrics(preview->font()).lineSpacing() * 2 + 2);
        column->addWidget(preview);
    }
    return row;
}

} // namespace

ForumThreadListPane::ForumThreadListPane(ForumsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , title_(new QLabel)
    , search_(new QLineEdit)
    , newThread_(new QPushButton(symbolIcon(u"square.and.pencil"_s), u"New Thread"_s))
    , markAllRead_(new QPushButton(symbolIcon(u"envelope.open"_s), u"Mark All Read"_s))
    , list_(new QListWidget)
{
    setObjectName(u"threadListPane"_s);
    title_->setFont(scaled(title_->font(), 1.15, true));
    search_->setPlaceholderText(u"Search this subforum"_s);
    search_->setClearButtonEnabled(true);
    newThread_->setToolTip(u"Start a new thread"_s);
    markAllRead_->setToolTip(u"Mark every message in this subforum as read"_s);
    list_->setObjectName(u"threadList"_s);
    // Only the split layout shows the open thread as the list's selection.
    list_->setSelectionMode(model_.pane().kind == ForumsPane::Kind::Split ? QAbstractItemView::SingleSelection
                                                                          : QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto* bar = new QHBoxLayout;
    bar->addWidget(title_, 1);
    bar->addWidget(newThread_);
    bar->addWidget(markAllRead_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(search_);
    layout->addWidget(list_, 1);

    connect(
        search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setSearchText(text); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { model_.submitSearch(); });
    connect(newThread_, &QPushButton::clicked, this, [this] { model_.startNewThread(); });
    connect(markAllRead_, &QPushButton::clicked, this, [this] { model_.markAllRead(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { activated(item); });

    ForumsSession& session = model_.session();
    for (auto signal : { &ForumsSession::selectedForumChanged, &ForumsSession::conferencesChanged,
             &ForumsSession::totalThreadsChanged, &ForumsSession::isLoadingThreadsChanged,
             &ForumsSession::searchChanged, &ForumsSession::openThreadChanged,
             &ForumsSession::connectionStateChanged })
        connect(&session, signal, this, [this] { refresh(); });
    connect(&session.threads(), &ForumThreadList::changed, this, [this] { refresh(); });
    connect(&model_, &ForumsViewModel::changed, this, [this] {
        if (search_->text() != model_.searchText())
            search_->setText(model_.searchText());
    });
    refresh();
}

void ForumThreadListPane::refresh()
{
    title_->setText(model_.threadListTitle());
    newThread_->setEnabled(model_.newThreadEnabled());
    markAllRead_->setEnabled(model_.markAllReadEnabled());
    QScopedValueRollback<bool> quiet(filling_, true);
    list_->clear();
    if (model_.showsSearchResults())
        refillResults();
    else
        refillThreads();
}

void ForumThreadListPane::addNote(const QString& text, const QString& symbol)
{
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(secondaryColor(palette()));
    item->setFont(scaled(font(), 0.85));
    if (!symbol.isEmpty())
        item->setIcon(symbolIcon(symbol, secondaryColor(palette())));
}

void ForumThreadListPane::addThread(const ForumMessage& thread, int resultIndex)
{
    auto* item = new QListWidgetItem(list_);
    item->setData(threadIdRole, thread.id);
    item->setData(Qt::AccessibleTextRole, thread.subject);
    if (resultIndex >= 0)
        item->setData(resultRole, resultIndex);
    QWidget* row = threadRow(ForumsViewModel::rowFace(thread), palette());
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
}

void ForumThreadListPane::refillThreads()
{
    if (std::optional<QString> description = model_.forumDescription())
        addNote(*description);
    if (std::optional<QString> note = model_.readOnlyNote())
        addNote(*note, u"lock"_s);
    const ForumThreadList& threads = model_.session().threads();
    for (qsizetype row = 0; row < threads.size(); ++row)
        addThread(threads.at(row), -1);
    if (model_.showsLoadOlder()) {
        auto* item = new QListWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled);
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* button = new QPushButton(u"Load Older Threads"_s);
        button->setObjectName(u"loadOlder"_s);
        button->setFlat(true);
        button->setEnabled(model_.loadOlderEnabled());
        connect(button, &QPushButton::clicked, this, [this] { model_.loadOlder(); });
        layout->addStretch(1);
        layout->addWidget(button);
        layout->addStretch(1);
        item->setSizeHint(holder->sizeHint());
        list_->setItemWidget(item, holder);
    }
    if (model_.showsNoThreads()) {
        auto* item = new QListWidgetItem(u"No threads yet."_s, list_);
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(secondaryColor(palette()));
    }
    if (std::optional<QString> open = model_.threadSelection())
        for (int row = 0; row < list_->count(); ++row)
            if (list_->item(row)->data(threadIdRole).toString() == *open)
                list_->setCurrentRow(row);
}

void ForumThreadListPane::refillResults()
{
    auto* header = new QListWidgetItem(model_.searchHeader(), list_);
    header->setFlags(Qt::ItemIsEnabled);
    header->setFont(scaled(font(), 0.9, true));
    const QList<ForumMessage>& results = *model_.session().searchResults();
    if (results.isEmpty()) {
        auto* none = new QListWidgetItem(u"No matches."_s, list_);
        none->setFlags(Qt::ItemIsEnabled);
        none->setForeground(secondaryColor(palette()));
        return;
    }
    for (int index = 0; index < results.size(); ++index)
        addThread(results[index], index);
}

QPushButton* ForumThreadListPane::loadOlderButton() const
{
    return list_->findChild<QPushButton*>(u"loadOlder"_s);
}

QStringList ForumThreadListPane::lines() const
{
    QStringList out;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (QWidget* widget = list_->itemWidget(item)) {
            if (auto* subject = widget->findChild<QLabel*>(u"subject"_s))
                out.append(subject->text());
            else if (auto* button = widget->findChild<QPushButton*>())
                out.append(button->text());
        } else {
            out.append(item->text());
        }
    }
    return out;
}

void ForumThreadListPane::selectionChanged()
{
    if (filling_ || model_.showsSearchResults())
        return;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    const QString id = selected.isEmpty() ? QString() : selected.first()->data(threadIdRole).toString();
    if (id.isEmpty()) {
        if (selected.isEmpty())
            model_.clearThreadSelection();
        return;
    }
    if (model_.session().openThreadRootId() != id)
        model_.chooseThread(id);
}

void ForumThreadListPane::activated(QListWidgetItem* item)
{
    if (!model_.showsSearchResults()) {
        // Outside the split layout a row is chosen again each time it is clicked.
        const QString id = item->data(threadIdRole).toString();
        if (!id.isEmpty() && model_.pane().kind != ForumsPane::Kind::Split)
            model_.chooseThread(id);
        return;
    }
    const QVariant index = item->data(resultRole);
    const std::optional<QList<ForumMessage>>& results = model_.session().searchResults();
    if (index.isValid() && results && index.toInt() < results->size())
        model_.chooseSearchResult(results->at(index.toInt()));
}

} // namespace tavren

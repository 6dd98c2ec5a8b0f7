/*
 * Shows a dialog with a search field above a list of people and hands the picked name to a
 * callback. The field's text goes straight to the people model, which filters and resets itself,
 * and the view then paints the visible rows through a delegate that reads name, avatar and
 * presence by role. Each showing starts with an empty search and asks the session for its
 * directory again; the model listens to the session itself, so a directory change reaches the list
 * without passing through the dialog.
 */
#include "chat/ui/NewMessageSheet.h"

#include "chat/ChatSession.h"
#include "chat/ui/NewMessagePeopleModel.h"
#include "chat/ui/UserAvatar.h"
#include "platform/ui/NamedColor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// One person's row: avatar, name and, for a person present, the green dot at the trailing edge.
class PersonRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The extra 8 are the margins of 4 above and below that paint takes off the row, which
        // leaves exactly the avatar's height.
        return { option.rect.width(), NewMessageSheet::avatarSide + 8 };
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The style draws only the row's panel here, such as its selection; the name is drawn
        // further down, where it can make room for the avatar and the dot.
        base.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);

        const QRect row = option.rect.adjusted(8, 4, -8, -4);
        const QString name = index.data(Qt::DisplayRole).toString();
        const QVariant avatar = index.data(NewMessagePeopleModel::avatarRole);
        // The view uses one painter for all its rows, so the pen, brush and antialiasing set here
        // must not leak into the next one.
        painter->save();
        UserAvatar::paint(*painter, row.topLeft(), name, NewMessageSheet::avatarSide,
            index.data(NewMessagePeopleModel::botRole).toBool(),
            avatar.isValid() ? std::optional<QString>(avatar.toString()) : std::nullopt);
        // The name may run to the row's edge unless there is a dot, which moves its limit to 8
        // left of the dot.
        int trailing = row.right();
        if (index.data(NewMessagePeopleModel::presentRole).toBool()) {
            const int side = NewMessageSheet::dotSide;
            const QRect dot(row.right() - side, row.center().y() - side / 2, side, side);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(namedColor(NamedColor::green, option.palette));
            painter->drawEllipse(QRectF(dot));
            trailing = dot.left() - 8;
        }
        // The text starts 8 after the avatar, and the same distance comes off its width, so that
        // its right edge stays at the trailing limit.
        const QRect text(row.left() + NewMessageSheet::avatarSide + 8, row.top(),
            trailing - row.left() - NewMessageSheet::avatarSide - 8, row.height());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            option.fontMetrics.elidedText(name, Qt::ElideRight, text.width()));
        painter->restore();
    }
};

} // namespace

NewMessageSheet::NewMessageSheet(
    ChatSession* session, std::function<void(const QString& name)> onPick, QWidget* parent)
    : QDialog(parent)
    , session_(session)
    , onPick_(std::move(onPick))
    , search_(new QLineEdit(this))
    , people_(new NewMessagePeopleModel(session, this))
    , view_(new QListView(this))
{
    setWindowTitle(u"New Message"_s);
    setMinimumSize(minimumSheetSize);
    auto* layout = new QVBoxLayout(this);
    search_->setPlaceholderText(u"Name"_s);
    search_->setAccessibleName(u"Name"_s);
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    view_->setObjectName(u"newMessagePeople"_s);
    view_->setModel(people_);
    // The view does not take ownership of a delegate; as the view's child it is deleted with it.
    view_->setItemDelegate(new PersonRowDelegate(view_));
    // Every row is as tall as the next: the view never measures the rows it does not show.
    view_->setUniformItemSizes(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setMouseTracking(true);
    view_->viewport()->setCursor(Qt::PointingHandCursor);
    layout->addWidget(view_, 1);
    connect(view_, &QListView::clicked, this,
        [this](const QModelIndex& index) { pick(index.data(Qt::DisplayRole).toString()); });
    connect(view_, &QListView::activated, this,
        [this](const QModelIndex& index) { pick(index.data(Qt::DisplayRole).toString()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Cancel"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // This also carries the clearing in showEvent to the model, so an emptied field brings back
    // the unfiltered list.
    connect(search_, &QLineEdit::textChanged, people_, &NewMessagePeopleModel::setSearch);
}

void NewMessageSheet::showEvent(QShowEvent* event)
{
    // The dialog can be shown more than once, and the last search would otherwise still filter the
    // list. Clearing it before the base class handles the event keeps the old text from appearing.
    search_->clear();
    QDialog::showEvent(event);
    if (session_)
        session_->requestDirectory();
    search_->setFocus();
}

QList<ChatUserPresence> NewMessageSheet::shownPeople() const
{
    return people_->shownPeople();
}

// The rectangle is in the coordinates of the view's viewport, not of the dialog. A name not shown
// gives an empty one, and a repeated name gives its first row.
QRect NewMessageSheet::rowRect(const QString& name) const
{
    const std::optional<int> row = people_->rowOf(name);
    return row ? view_->visualRect(people_->index(*row)) : QRect();
}

bool NewMessageSheet::rowHasPresenceDot(const QString& name) const
{
    const std::optional<int> row = people_->rowOf(name);
    // This asks the model for the same role the delegate paints by, so it also answers for rows
    // scrolled out of sight.
    return row && people_->index(*row).data(NewMessagePeopleModel::presentRole).toBool();
}

void NewMessageSheet::pick(const QString& name)
{
    // The callback runs while the sheet is still open, and accept closes it afterwards. An empty
    // callback is allowed; the sheet then just closes.
    if (onPick_)
        onPick_(name);
    accept();
}

} // namespace tavren

#include "chat/ui/NewMessageSheet.h"

#include "chat/ChatSession.h"
#include "chat/NewMessageCandidates.h"
#include "chat/ui/UserAvatar.h"
#include "platform/ui/NamedColor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

class PresenceDot : public QWidget {
public:
    explicit PresenceDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(NewMessageSheet::dotSide, NewMessageSheet::dotSide);
        setObjectName(u"presenceDot"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedColor(NamedColor::green, palette()));
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

NewMessageSheet::NewMessageSheet(
    ChatSession* session, std::function<void(const QString& name)> onPick, QWidget* parent)
    : QDialog(parent)
    , session_(session)
    , onPick_(std::move(onPick))
    , search_(new QLineEdit(this))
    , rows_(new QWidget)
    , rowsLayout_(new QVBoxLayout(rows_))
{
    setWindowTitle(u"New Message"_s);
    setMinimumSize(minimumSheetSize);
    auto* layout = new QVBoxLayout(this);
    search_->setPlaceholderText(u"Name"_s);
    search_->setAccessibleName(u"Name"_s);
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows_);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Cancel"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this, &NewMessageSheet::rebuild);
    if (session_) {
        connect(session_, &ChatSession::directoryChanged, this, &NewMessageSheet::rebuild);
        connect(session_, &ChatSession::usersChanged, this, &NewMessageSheet::rebuild);
        connect(session_, &ChatSession::avatarsChanged, this, &NewMessageSheet::rebuild);
    }
    rebuild();
}

void NewMessageSheet::showEvent(QShowEvent* event)
{
    search_->clear();
    QDialog::showEvent(event);
    if (session_)
        session_->requestDirectory();
    search_->setFocus();
}

void NewMessageSheet::rebuild()
{
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!session_) {
        shown_.clear();
        return;
    }
    shown_ = newMessageCandidates(
        session_->directory(), session_->chatUsers(), session_->username(), search_->text());
    for (const ChatUserPresence& person : shown_) {
        auto* row = new QPushButton(rows_);
        row->setFlat(true);
        row->setObjectName(u"row:"_s + person.name);
        row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        const auto avatar = session_->avatars().constFind(person.name);
        line->addWidget(new UserAvatar(person.name, avatarSide, person.isBot,
            avatar == session_->avatars().constEnd() ? std::nullopt : std::optional<QString>(*avatar), row));
        auto* name = new QLabel(row);
        name->setTextFormat(Qt::PlainText);
        name->setText(person.name);
        line->addWidget(name);
        line->addStretch(1);
        if (showsPresenceDot(session_->chatUsers(), person.name))
            line->addWidget(new PresenceDot(row));
        row->setMinimumHeight(avatarSide + 8);
        connect(row, &QPushButton::clicked, this, [this, picked = person.name] { pick(picked); });
        rowsLayout_->addWidget(row);
    }
    rowsLayout_->addStretch(1);
}

QWidget* NewMessageSheet::rowFor(const QString& name) const
{
    return rows_->findChild<QWidget*>(u"row:"_s + name, Qt::FindDirectChildrenOnly);
}

bool NewMessageSheet::rowHasPresenceDot(const QString& name) const
{
    const QWidget* row = rowFor(name);
    return row && row->findChild<QWidget*>(u"presenceDot"_s);
}

void NewMessageSheet::pick(const QString& name)
{
    if (onPick_)
        onPick_(name);
    accept();
}

} // namespace tavren

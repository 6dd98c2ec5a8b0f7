/*
 * Builds one row whose child widgets are created once in the constructor and afterwards only
 * shown, hidden or refilled. What they show comes from face_, which home::compactRowFace works out
 * from the favourite and its status; the constructor and setStatus both finish in applyFace, which
 * carries it into the widgets. The connect button runs the terminal action, and opensHomeAt tells
 * the rest of the row apart from that button.
 */
#include "home/ui/CompactBoardRow.h"

#include "home/HomeFaces.h"
#include "home/ui/BoardIcon.h"
#include "home/ui/ConnectButton.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/MutedBell.h"
#include "home/ui/StatusChips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavren {

namespace {

// The green dot before the online count.
class OnlineDot : public QWidget {
public:
    explicit OnlineDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(home::green);
        painter.drawEllipse(QRectF(rect()));
    }
};

// Forces plain text because a QLabel left to itself renders a string that looks like markup as
// rich text. The colour goes into a copy of the label's own palette, so its other roles stay as
// they were.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// face_ is computed from the members, not the parameters, which have been moved from by then. This
// relies on status_ being declared before face_ in the class.
CompactBoardRow::CompactBoardRow(
    Favorite favorite, std::optional<boardstatus::Status> status, BoardActions actions, QWidget* parent)
    : BoardView(std::move(favorite), parent)
    , status_(std::move(status))
    , actions_(std::move(actions))
    , face_(home::compactRowFace(favorite_, status_))
{
    setObjectName(QStringLiteral("compactBoardRow"));
    setAccessibleName(home::boardHomeName(favorite_));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    icon_ = new BoardIcon(favorite_, status_, this);
    row->addWidget(icon_);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    const QColor secondary = HomePalette::secondary(palette());
    auto* name = plainLabel(
        favorite_.name, homeFont(HomeTextStyle::headline, font()), HomePalette::primary(palette()), this);
    name->setObjectName(QStringLiteral("name"));
    nameLine->addWidget(name);
    nameLine->addWidget(new MutedBell(favorite_, nullptr, this));
    const QFont caption = homeFont(HomeTextStyle::caption, font());
    offline_ = plainLabel(QStringLiteral("Offline"), caption, secondary, this);
    offline_->setObjectName(QStringLiteral("offline"));
    nameLine->addWidget(offline_);
    onlineDot_ = new OnlineDot(this);
    nameLine->addWidget(onlineDot_);
    onlineCount_ = plainLabel(QString(), caption, home::green, this);
    onlineCount_->setObjectName(QStringLiteral("onlineCount"));
    nameLine->addWidget(onlineCount_);
    // Takes up the spare width, so the name, bell and online marks stay packed to the left.
    nameLine->addStretch(1);
    lines->addLayout(nameLine);

    chips_ = new StatusChips(this);
    chips_->setObjectName(QStringLiteral("chips"));
    lines->addWidget(chips_);
    secondLine_ = plainLabel(QString(), homeFont(HomeTextStyle::subheadline, font()), secondary, this);
    secondLine_->setObjectName(QStringLiteral("secondLine"));
    lines->addWidget(secondLine_);
    row->addLayout(lines, 1);

    connect_ = new ConnectButton(
        [this] {
            // The action gets a copy, so what it works on stays the same even if favorite_ changes
            // while it runs.
            const Favorite shown = favorite_;
            if (actions_.terminal)
                actions_.terminal(shown);
        },
        this);
    row->addWidget(connect_);
    // Comes last because it touches the labels, dot and chips created above.
    applyFace();
}

// Returns whether the status differed. An equal status leaves the widgets alone; otherwise the
// face is derived again before applyFace reads it.
bool CompactBoardRow::setStatus(const std::optional<boardstatus::Status>& status)
{
    if (status == status_)
        return false;
    status_ = status;
    face_ = home::compactRowFace(favorite_, status_);
    icon_->setStatus(status_);
    applyFace();
    return true;
}

// Offline shows the "Offline" label alone; a count of 3 shows the dot and "3". The chips and the
// second line exclude each other: with no chips the second line takes their place, even if its
// text is empty.
void CompactBoardRow::applyFace()
{
    offline_->setVisible(face_.online == home::OnlineMark::offline);
    onlineDot_->setVisible(face_.online == home::OnlineMark::count);
    onlineCount_->setVisible(face_.online == home::OnlineMark::count);
    onlineCount_->setText(QString::number(face_.onlineCount));
    chips_->setChips(face_.chips);
    chips_->setVisible(!face_.chips.isEmpty());
    secondLine_->setText(face_.secondLine);
    secondLine_->setVisible(face_.chips.isEmpty());
}

// Both rectangles are in the row's coordinates, since the button is a direct child. Its whole 44
// by 44 square is left out, including the corners outside the drawn circle.
bool CompactBoardRow::opensHomeAt(const QPoint& point) const
{
    return rect().contains(point) && !connect_->geometry().contains(point);
}

} // namespace tavren

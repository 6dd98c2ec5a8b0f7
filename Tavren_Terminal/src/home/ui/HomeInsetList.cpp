/*
 * Lays out headed sections in one scrolling column and paints a rounded panel behind each
 * section's rows. The column ends in a stretch, and each new section goes in just before it, so
 * sections stay at the top in the order they were added. Rows become children of their panel,
 * which therefore deletes them when clear() discards it.
 */
#include "home/ui/HomeInsetList.h"

#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavren {

namespace {

// The rounded panel behind a section's rows, with a hairline between rows.
class InsetPanel final : public QWidget {
public:
    explicit InsetPanel(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("insetPanel"));
        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(HomePalette::tileEdge(palette()), 1));
        painter.setBrush(HomePalette::card(palette()));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), HomeInsetList::cornerRadius,
            HomeInsetList::cornerRadius);
        painter.setPen(QPen(HomePalette::tileEdge(palette()), 1));
        // The panel's direct children are its rows, in the order addSection gave them. Starting at
        // 1 puts a line at the top of each row but the first, so three rows get two lines. Rows
        // paint over the panel, so a row that fills its background hides its line.
        const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype index = 1; index < children.size(); ++index) {
            const int y = children[index]->geometry().top();
            painter.drawLine(QPointF(60, y + 0.5), QPointF(width() - 12, y + 0.5));
        }
    }
};

} // namespace

// The column is built on content_, so content_ must stay declared first. setWidget() then hands
// the content to the scroll area, which deletes it.
HomeInsetList::HomeInsetList(QWidget* parent)
    : QScrollArea(parent)
    , content_(new QWidget)
    , column_(new QVBoxLayout(content_))
{
    setObjectName(QStringLiteral("insetList"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_->setContentsMargins(margin, 8, margin, margin);
    column_->setSpacing(6);
    column_->addStretch(1);
    setWidget(content_);
}

// Deletion waits for the event loop, so the pieces are hidden at once to take up no room beside
// sections added straight afterwards. Pointers got from rowsOf() must not be used after this.
void HomeInsetList::clear()
{
    for (const Section& section : std::as_const(sections_)) {
        // Rows may be the sender of the click that rebuilds the list.
        section.header->hide();
        section.header->deleteLater();
        section.panel->hide();
        section.panel->deleteLater();
    }
    sections_.clear();
}

void HomeInsetList::addSection(const QString& header, const QList<QWidget*>& rows)
{
    Section section;
    section.header = new QLabel(header, content_);
    section.header->setObjectName(QStringLiteral("sectionHeader"));
    section.header->setTextFormat(Qt::PlainText);
    QFont headerFont = homeFont(HomeTextStyle::subheadline, font());
    headerFont.setWeight(QFont::DemiBold);
    section.header->setFont(headerFont);
    QPalette headerColours = section.header->palette();
    headerColours.setColor(QPalette::WindowText, HomePalette::secondary(palette()));
    section.header->setPalette(headerColours);
    // The first header gets 4 pixels above it and later ones 14, which sets the sections apart.
    section.header->setContentsMargins(6, sections_.isEmpty() ? 4 : 14, 0, 2);
    section.panel = new InsetPanel(content_);
    for (QWidget* row : rows) {
        row->setParent(section.panel);
        section.panel->layout()->addWidget(row);
    }
    // A section without rows shows its header alone, not an empty strip of panel.
    section.panel->setVisible(!rows.isEmpty());
    section.rows = rows;
    // Before the stretch that keeps the sections at the top.
    const int at = column_->count() - 1;
    // With only the stretch in the column, at is 0: the header goes to 0, the panel to 1 and the
    // stretch moves to 2, where the next section starts.
    column_->insertWidget(at, section.header);
    column_->insertWidget(at + 1, section.panel);
    sections_.append(section);
}

QStringList HomeInsetList::headers() const
{
    QStringList out;
    for (const Section& section : sections_)
        out.append(section.header->text());
    return out;
}

// An index out of range gives an empty list, the same answer as a section without rows.
QList<QWidget*> HomeInsetList::rowsOf(qsizetype index) const
{
    return index >= 0 && index < sections_.size() ? sections_[index].rows : QList<QWidget*>();
}

} // namespace tavren

/*
 * Builds the shared pieces of the mail sheets as widgets owned by the parent they are given. The
 * composite ones return a struct of pointers into the tree just built: the caller places `widget`,
 * then fills or connects the others. Headers and form sections take their labels from styledLabel,
 * and the header its Cancel from sheetButton, so a change to those two reaches the composites as
 * well.
 */
#include "mail/ui/MailSheetParts.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren::MailSheetParts {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* styledLabel(const QString& text, TextStyle style, QWidget* parent, std::optional<NamedColor> color)
{
    auto* label = new QLabel(text, parent);
    // Text such as "<b>" is shown as typed instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(style, label->font()));
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, namedColor(*color, palette));
        label->setPalette(palette);
    }
    return label;
}

QPushButton* sheetButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

FormSection formSection(const QString& title, QWidget* parent)
{
    FormSection section;
    section.widget = new QWidget(parent);
    auto* column = new QVBoxLayout(section.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* heading = styledLabel(title, TextStyle::subheadline, section.widget, NamedColor::secondary);
    // Starts from the font that styledLabel has set, so only the weight changes.
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setContentsMargins(8, 0, 8, 0);
    column->addWidget(heading);
    section.box = new QFrame(section.widget);
    section.box->setFrameShape(QFrame::StyledPanel);
    section.box->setAutoFillBackground(true);
    QPalette boxPalette = section.box->palette();
    // The automatic fill paints the Window role, so the Base colour is copied into it to give the
    // box the background of an input field.
    boxPalette.setColor(QPalette::Window, boxPalette.color(QPalette::Base));
    section.box->setPalette(boxPalette);
    section.rows = new QFormLayout(section.box);
    section.rows->setContentsMargins(10, 8, 10, 8);
    section.rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    section.rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(section.box);
    section.footer = styledLabel(QString(), TextStyle::caption, section.widget, NamedColor::secondary);
    section.footer->setWordWrap(true);
    section.footer->setContentsMargins(8, 0, 8, 0);
    // setText does not show a hidden label, so the code that gives the footer a text also has to
    // show it.
    section.footer->hide();
    column->addWidget(section.footer);
    return section;
}

SheetHeader sheetHeader(const QString& title, QWidget* parent)
{
    SheetHeader header;
    header.widget = new QWidget(parent);
    auto* row = new QHBoxLayout(header.widget);
    row->setContentsMargins(16, 12, 16, 12);
    header.title = styledLabel(title, TextStyle::title2, header.widget);
    QFont bold = header.title->font();
    bold.setBold(true);
    header.title->setFont(bold);
    row->addWidget(header.title);
    // The stretch takes the spare width and pushes Cancel to the right end.
    row->addStretch(1);
    header.cancel = sheetButton(QStringLiteral("Cancel"), header.widget);
    row->addWidget(header.cancel);
    return header;
}

} // namespace tavren::MailSheetParts

/*
 * Builds the frame of a settings section: a titled group box whose vertical layout takes the rows,
 * and a footer label under it. The static helpers make labels, fonts and rows of one look, and
 * other widgets use them without making a section.
 */
#include "settings/ui/SettingsSectionBox.h"

#include "settings/ui/NamedColorLabel.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavren {

SettingsSectionBox::SettingsSectionBox(const QString& header, const QString& footer, QWidget* parent)
    : QWidget(parent)
    , group_(new QGroupBox(header, this))
    , rows_(new QVBoxLayout(group_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(group_);
    rows_->setSpacing(6);
    // Without footer text no label is made and footer_ stays null, so callers of footer() have to
    // test it.
    if (!footer.isEmpty()) {
        footer_ = styledLabel(footer, TextStyle::footnote, NamedColor::secondary, this);
        footer_->setObjectName(QStringLiteral("sectionFooter"));
        footer_->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(footer_);
    }
}

QLabel* SettingsSectionBox::styledLabel(
    const QString& text, TextStyle style, NamedColor colour, QWidget* parent)
{
    auto* label = new NamedColorLabel(text, colour, parent);
    label->setWordWrap(true);
    label->setFont(textStyleFont(style, label->font()));
    return label;
}

QFont SettingsSectionBox::monospaced(TextStyle style, const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Only the point size comes from the text style; the family stays the system's fixed-width
    // one.
    font.setPointSizeF(textStyleFont(style, base).pointSizeF());
    return font;
}

QWidget* SettingsSectionBox::valueRow(const QString& title, QWidget* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, row);
    label->setBuddy(value);
    layout->addWidget(label);
    layout->addStretch(1);
    // The row becomes the control's parent and so deletes it, whatever parent it was made with.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

} // namespace tavren

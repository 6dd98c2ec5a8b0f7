/*
 * Builds the board header and the login fields as loose layouts for a sheet to place in its own
 * column. Labels and fields are created as children of the owner, so it deletes them, but the
 * returned layouts have no parent until the caller adds them to one. The caller reads the input
 * through the field pointers in the returned struct.
 */
#include "favorites/ui/LoginSheetParts.h"

#include "favorites/ui/FavoriteStyle.h"
#include "platform/ui/NamedColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavren {
namespace LoginSheetParts {

QBoxLayout* header(const Favorite& favorite, const QString& symbolName, QWidget& owner)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The purpose's symbol is tinted blue, whatever colours the theme's icon has.
    row->addWidget(
        FavoriteStyle::symbolLabel(symbolName, 32, namedColor(NamedColor::blue, owner.palette()), &owner));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = FavoriteStyle::headlineLabel(favorite.name, &owner);
    name->setObjectName(QStringLiteral("boardName"));
    auto* address
        = FavoriteStyle::captionLabel(favorite.host + u':' + QString::number(favorite.port), &owner);
    address->setObjectName(QStringLiteral("boardAddress"));
    // captionLabel turns wrapping on; it is undone here so that host and port stay on one line.
    address->setWordWrap(false);
    names->addWidget(name);
    names->addWidget(address);
    row->addLayout(names);
    row->addStretch(1);
    return row;
}

Fields fields(QWidget& owner)
{
    Fields result;
    result.column = new QVBoxLayout;
    result.column->setSpacing(12);
    // Puts a caption above its field and appends the pair to the column, so the order of the calls
    // below is the order on screen.
    auto labelled = [&](const QString& title, QLineEdit* field) {
        auto* group = new QVBoxLayout;
        group->setSpacing(4);
        group->addWidget(FavoriteStyle::captionLabel(title, &owner));
        group->addWidget(field);
        result.column->addLayout(group);
    };
    result.username = new QLineEdit(&owner);
    result.username->setPlaceholderText(QStringLiteral("Username"));
    result.username->setObjectName(QStringLiteral("username"));
    result.password = new QLineEdit(&owner);
    result.password->setPlaceholderText(QStringLiteral("Password"));
    result.password->setObjectName(QStringLiteral("password"));
    result.password->setEchoMode(QLineEdit::Password);
    labelled(QStringLiteral("Username"), result.username);
    labelled(QStringLiteral("Password"), result.password);
    return result;
}

} // namespace LoginSheetParts
} // namespace tavren

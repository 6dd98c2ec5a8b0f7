#pragma once

#include "favorites/Favorite.h"

#include <QString>

class QBoxLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace tavren {

// The pieces the terminal and front-end login sheets share: the board's header and the two labelled fields.
namespace LoginSheetParts {

// The symbol, the board's name and, under it, host:port.
QBoxLayout* header(const Favorite& favorite, const QString& symbolName, QWidget& owner);

struct Fields {
    QVBoxLayout* column = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
};
Fields fields(QWidget& owner);

} // namespace LoginSheetParts

} // namespace tavren

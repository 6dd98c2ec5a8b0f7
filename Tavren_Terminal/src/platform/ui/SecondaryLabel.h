#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tavren {

// A wrapping label in the palette's secondary text colour: the explanations under a sheet's headline.
QLabel* secondaryLabel(const QString& text, QWidget* parent);

} // namespace tavren

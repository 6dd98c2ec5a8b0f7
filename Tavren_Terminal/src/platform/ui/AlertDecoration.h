#pragma once

#include <QMessageBox>
#include <QString>

class QAbstractButton;

namespace tavren {

// How every alert of the application looks, whichever window builds it.  A button of the destructive role
// ("Delete Account", "Block", "Delete") reads in the palette's red, while the default stays where the alert
// put it (Cancel).  The alert's kind is shown by one of our own symbols in its hue, since the desktop
// theme's full-colour picture for "information" is a light bulb.

// The symbol that stands for an alert's kind; empty for an alert without one.
QString alertSymbol(QMessageBox::Icon kind);
// The destructive look: the button's text in the red of its palette, light or dark.
void styleDestructive(QAbstractButton& button);
// Both of the above for one alert, in the alert's palette of the moment.
void decorateAlert(QMessageBox& alert);
// Decorates each alert as it is shown and again when the palette changes; once for the application.
void installAlertDecoration();

} // namespace tavren

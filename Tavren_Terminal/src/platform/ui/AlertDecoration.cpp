/*
 * Restyles message boxes across the application through a single event filter on the application
 * object. When a box is shown or its palette changes, the filter reddens the destructive buttons
 * and then paints a tinted symbol into the box's icon label. Colours are read from the palettes at
 * that moment, so a pass after a light or dark switch replaces what the earlier one set.
 */
#include "platform/ui/AlertDecoration.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStyle>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

NamedColor alertHue(QMessageBox::Icon kind)
{
    // Information and Question take the accent by default. NoIcon would too, but drawAlertSymbol
    // returns on its empty symbol before it asks for a hue.
    switch (kind) {
    case QMessageBox::Warning:
        return NamedColor::orange;
    case QMessageBox::Critical:
        return NamedColor::red;
    default:
        return NamedColor::accent;
    }
}

void drawAlertSymbol(QMessageBox& alert)
{
    const QString symbol = alertSymbol(alert.icon());
    // This is the object name Qt gives the icon label inside a message box. If no such label is
    // found, the alert keeps the picture it has.
    auto* label = alert.findChild<QLabel*>(u"qt_msgboxex_icon_label"_s);
    if (symbol.isEmpty() || !label)
        return;
    const int size = alert.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &alert);
    // The label, not the alert: setting the alert's picture would forget its kind.
    label->setPixmap(symbolPixmap(
        symbol, size, namedColor(alertHue(alert.icon()), alert.palette()), alert.devicePixelRatioF()));
}

class AlertDecorator : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange) {
            // An application filter also sees events of other objects, so the cast picks out the
            // message boxes. The palette change that styleDestructive causes goes to a button and
            // therefore starts no new round here.
            if (auto* alert = qobject_cast<QMessageBox*>(watched))
                decorateAlert(*alert);
        }
        return false;
    }
};

} // namespace

QString alertSymbol(QMessageBox::Icon kind)
{
    switch (kind) {
    case QMessageBox::Information:
        return u"info.circle.fill"_s;
    case QMessageBox::Question:
        return u"questionmark.circle.fill"_s;
    case QMessageBox::Warning:
        return u"exclamationmark.triangle.fill"_s;
    case QMessageBox::Critical:
        return u"exclamationmark.octagon.fill"_s;
    case QMessageBox::NoIcon:
        break;
    }
    return {};
}

void styleDestructive(QAbstractButton& button)
{
    // Working on a copy of the button's palette keeps its other roles. The Disabled group is left
    // out of the loop, so a disabled destructive button keeps its usual greyed text.
    QPalette palette = button.palette();
    const QColor red = namedColor(NamedColor::red, palette);
    for (const auto group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::ButtonText, red);
    button.setPalette(palette);
}

void decorateAlert(QMessageBox& alert)
{
    for (QAbstractButton* button : alert.buttons()) {
        if (alert.buttonRole(button) == QMessageBox::DestructiveRole)
            styleDestructive(*button);
    }
    drawAlertSymbol(alert);
}

void installAlertDecoration()
{
    // A repeated call stops at this pointer. A call made before the application object exists
    // records nothing, so a later one can still install the filter.
    static AlertDecorator* decorator = nullptr;
    if (decorator || !qApp)
        return;
    decorator = new AlertDecorator(qApp);
    qApp->installEventFilter(decorator);
}

} // namespace tavren

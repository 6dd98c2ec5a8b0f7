/*
 * Stores a window's geometry as it moves and resizes, and puts it back before the first show.
 * restore() tries the stored text first, then the club default, and otherwise leaves the placing
 * to its caller by returning Restored::nothing. Screen calculations use the frame with title bar
 * and borders, while setGeometry() takes the area inside them, so the margins are added before and
 * removed after.
 */
#include "shell/ui/WindowFrameAutosaver.h"

#include "platform/Defaults.h"
#include "shell/ui/FrameGeometry.h"
#include "shell/ui/WindowFrameNames.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace tavren {
namespace {

bool compositorPlacesWindows()
{
    // The prefix also covers variants of the platform name such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The usable area of each screen, without panels. `main` is an index into `visible`, empty when
// there is no primary screen in the list.
struct ScreenFrames {
    QList<QRectF> visible;
    std::optional<qsizetype> main;
};

ScreenFrames screenFrames()
{
    ScreenFrames frames;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        frames.visible.append(QRectF(screen->availableGeometry()));
    const qsizetype primary = screens.indexOf(QGuiApplication::primaryScreen());
    if (primary >= 0)
        frames.main = primary;
    return frames;
}

} // namespace

WindowFrameAutosaver::WindowFrameAutosaver(QWidget* window, QString name, Defaults& defaults)
    : QObject(window)
    , window_(window)
    , name_(std::move(name))
    , defaults_(defaults)
{
    // The window is also the parent, so the filter goes away together with it.
    window->installEventFilter(this);
}

QString WindowFrameAutosaver::storageKey() const
{
    return WindowFrameNames::storageKey(name_);
}

WindowFrameAutosaver::Restored WindowFrameAutosaver::restore()
{
    if (!window_)
        return Restored::nothing;
    const QString stored = defaults_.stringValue(storageKey());
    // Text that does not decode to a valid geometry makes restoreGeometry() return false, and the
    // window is then treated as if nothing had been stored.
    if (!stored.isEmpty() && window_->restoreGeometry(QByteArray::fromBase64(stored.toLatin1()))) {
        keepOnScreen();
        return Restored::storedFrame;
    }
    if (WindowFrameNames::isClub(name_)) {
        applyClubDefault();
        return Restored::clubDefault;
    }
    return Restored::nothing;
}

bool WindowFrameAutosaver::eventFilter(QObject* watched, QEvent* event)
{
    // Moves and resizes made while setting up a window that is not yet visible are skipped;
    // otherwise a default size could overwrite the stored frame.
    if (watched == window_ && window_->isVisible()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        save();
    // Storing only observes: the event still goes on to the window.
    return QObject::eventFilter(watched, event);
}

void WindowFrameAutosaver::save()
{
    defaults_.setValue(storageKey(), QString::fromLatin1(window_->saveGeometry().toBase64()));
    emit saved();
}

void WindowFrameAutosaver::keepOnScreen()
{
    const ScreenFrames screens = screenFrames();
    const QMargins furniture = furnitureOf(window_);
    const QRectF frame(window_->geometry().marginsAdded(furniture));
    const std::optional<qsizetype> best = FrameGeometry::bestScreen(frame, screens.visible, screens.main);
    if (!best)
        return;
    QRectF wanted = FrameGeometry::keepOnScreen(frame, screens.visible[*best]);
    // Putting the old position back before the comparison leaves only a size change to count. A
    // frame that was merely moved then equals `wanted`, and setGeometry() is not called.
    if (compositorPlacesWindows())
        wanted.moveTopLeft(frame.topLeft());
    if (wanted != frame)
        window_->setGeometry(wanted.toRect().marginsRemoved(furniture));
}

void WindowFrameAutosaver::applyClubDefault()
{
    const ScreenFrames screens = screenFrames();
    if (screens.visible.isEmpty())
        return;
    // Without a known primary screen the first one serves; the check above ensures there is one.
    const QRectF visible = screens.visible[screens.main.value_or(0)];
    const QMargins furniture = furnitureOf(window_);
    const qreal chrome = furniture.top() + furniture.bottom();
    const QRect frame = FrameGeometry::clubDefaultFrame(visible, chrome).toRect();
    window_->setGeometry(frame.marginsRemoved(furniture));
}

// The window furniture is known once a window has been shown; before that, another window of ours that is
// showing has the same, and otherwise the style's title bar stands for it.
QMargins WindowFrameAutosaver::furnitureOf(QWidget* window)
{
    // Asking for the id creates the native window. Before that a window that was never shown has
    // no windowHandle(), and so no margins to read.
    window->winId();
    const auto marginsOf = [](QWidget* each) {
        return each->windowHandle() ? each->windowHandle()->frameMargins() : QMargins();
    };
    if (const QMargins own = marginsOf(window); !own.isNull())
        return own;
    for (QWidget* each : QApplication::topLevelWidgets()) {
        if (each != window && each->isVisible() && each->isWindow() && !marginsOf(each).isNull())
            return marginsOf(each);
    }
    // Only the top margin is estimated; the sides and the bottom count as 0.
    return { 0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0 };
}

} // namespace tavren

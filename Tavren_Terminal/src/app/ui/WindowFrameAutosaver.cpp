/*
 * Saves a window's geometry as it is moved or resized, and brings it back on request. `restore`
 * tries the stored value first, then a default frame for club windows, and otherwise leaves the
 * window alone. An event filter on the window triggers `save`, which writes base64 text under a
 * key derived from the window's name. Restored frames are fitted to a screen through
 * `FrameGeometry`; under Wayland sizes are applied but positions are not.
 */
#include "app/ui/WindowFrameAutosaver.h"

#include "app/ui/FrameGeometry.h"
#include "app/ui/WindowFrameNames.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>

namespace tavren {
namespace {

// Matched as a prefix because the platform name can carry a suffix, as in `wayland-egl`. Wayland
// clients cannot choose the position of their top-level windows.
bool compositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

struct ScreenFrames {
    QList<QRectF> visible;
    // An index into `visible`, which follows the order of the screen list; absent when there is no
    // primary screen.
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
    // Text that Qt cannot restore is treated like a missing entry and falls through to the club
    // check.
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
    // Geometry changes made while the window is hidden, such as a restore before it is first
    // shown, are not saved.
    if (watched == window_ && window_->isVisible()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        save();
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
    const QRectF frame(window_->frameGeometry());
    const std::optional<qsizetype> best = FrameGeometry::bestScreen(frame, screens.visible, screens.main);
    if (!best)
        return;
    const QRectF visible = screens.visible[*best];
    QRectF wanted = FrameGeometry::keepOnScreen(frame, visible);
    // Putting the old corner back leaves size as the only possible difference, so a frame that
    // merely lies off screen causes no resize here.
    if (compositorPlacesWindows())
        wanted.moveTopLeft(frame.topLeft());
    if (wanted != frame)
        setFrame(wanted.toRect());
}

void WindowFrameAutosaver::applyClubDefault()
{
    const ScreenFrames screens = screenFrames();
    if (screens.visible.isEmpty())
        return;
    // Without a primary screen the first one is used; the check above guarantees that it exists.
    const QRectF visible = screens.visible[screens.main.value_or(0)];
    // Before the window is shown its furniture is not known; the style's title bar stands for it.
    qreal chrome = window_->frameGeometry().height() - window_->geometry().height();
    if (chrome <= 0)
        chrome = window_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRectF frame = FrameGeometry::clubDefaultFrame(visible, chrome);
    // The content takes what the furniture leaves: 5 : 3 whether or not the furniture is known yet.
    window_->resize(qRound(frame.width()), qRound(frame.height() - chrome));
    if (!compositorPlacesWindows())
        window_->move(frame.topLeft().toPoint());
}

// `frame` includes the furniture: the window's own size is what is left of it.
void WindowFrameAutosaver::setFrame(const QRect& frame)
{
    // With a frame of 800 x 630 around an 800 x 600 window the furniture is 0 x 30, so a wanted
    // frame of 700 x 530 resizes the window to 700 x 500.
    const QSize furniture = window_->frameGeometry().size() - window_->geometry().size();
    window_->resize(frame.size() - furniture);
    if (!compositorPlacesWindows())
        window_->move(frame.topLeft());
}

} // namespace tavren

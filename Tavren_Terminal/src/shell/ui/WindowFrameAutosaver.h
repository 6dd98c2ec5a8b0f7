#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tavren {

class Defaults;

// Remembers a top-level window's frame under "WindowFrame-" + its name, in the form QWidget::saveGeometry
// writes (base64 text), and puts the window back there, on a screen it can be seen on, before it is shown.
// Club and game windows without a stored frame get a centred 5 : 3 frame of their own.  Every move and resize
// of the visible window is stored at once.  On Wayland the compositor places windows: only the size comes
// back.
class WindowFrameAutosaver : public QObject {
    Q_OBJECT

public:
    enum class Restored { storedFrame, clubDefault, nothing };

    // Watches `window` for as long as both exist; the window becomes its parent.
    WindowFrameAutosaver(QWidget* window, QString name, Defaults& defaults);

    const QString& name() const { return name_; }
    QString storageKey() const;

    // Call once, before the window is first shown.
    Restored restore();
    // The title bar and borders the window manager puts around `window`, also before it is first shown.
    static QMargins furnitureOf(QWidget* window);

signals:
    void saved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();
    void keepOnScreen();
    void applyClubDefault();

    QPointer<QWidget> window_;
    const QString name_;
    Defaults& defaults_;
};

} // namespace tavren

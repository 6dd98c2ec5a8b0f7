/*
 * Puts the favourite editor in a window of its own, with a Save action in the toolbar, and hands
 * the finished record to a callback. The Save action and Return both end in the content's
 * saveIfValid(); only a record the form accepts comes back as saved, which closes the window and
 * then runs the callback. Cancelling closes the window without calling it.
 */
#include "favorites/ui/FavoriteEditorPanel.h"

#include "favorites/ui/FavoriteStyle.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QSizePolicy>
#include <QToolBar>

namespace tavren {

FavoriteEditorPanel::FavoriteEditorPanel(const std::optional<Favorite>& favorite,
    std::function<void(const Favorite&)> saved, FavoriteEditorContent::Services services)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , saved_(std::move(saved))
{
    // Closing destroys the panel, so the pointer returned by present() must not be used after that
    // unless it is a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("favoriteEditorPanel"));
    setWindowTitle(favorite ? QStringLiteral("Edit Favorite") : QStringLiteral("Add Favorite"));

    auto* toolbar = new QToolBar;
    toolbar->setObjectName(QString::fromLatin1(toolbarIdentifier));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The empty expanding widget takes up the free width and pushes the Save action to the far end
    // of the toolbar.
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
    QIcon check = FavoriteStyle::symbol(QStringLiteral("checkmark"));
    done_ = toolbar->addAction(check, QStringLiteral("Save"));
    done_->setObjectName(QString::fromLatin1(doneIdentifier));
    done_->setToolTip(QStringLiteral("Save"));
    addToolBar(toolbar);
    setUnifiedTitleAndToolBarOnMac(true);

    content_ = new FavoriteEditorContent(favorite, std::move(services));
    setCentralWidget(content_);
    // Not resizable: the window is always as large as the form, which shows and hides its groups.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(done_, &QAction::triggered, content_, &FavoriteEditorContent::saveIfValid);
    connect(content_, &FavoriteEditorContent::cancelled, this, &QWidget::close);
    connect(content_, &FavoriteEditorContent::saved, this, [this](const Favorite& record) {
        // The caller never sees an open editor for a record it is storing.
        std::function<void(const Favorite&)> handOver = saved_;
        // Closing schedules the panel's deletion, and saved_ goes with it; the local copy of the
        // callback does not depend on the panel. The record belongs to saveIfValid(), which is
        // still running, so it remains valid here.
        close();
        if (handOver)
            handOver(record);
    });
}

FavoriteEditorPanel* FavoriteEditorPanel::present(const std::optional<Favorite>& favorite,
    std::function<void(const Favorite&)> saved, FavoriteEditorContent::Services services)
{
    auto* panel = new FavoriteEditorPanel(favorite, std::move(saved), std::move(services));
    // The window needs its final size before it is centred. In an area of 1440 by 900 at the
    // origin the centre is (719, 449), so a panel of 440 by 600 is moved to (499, 149).
    panel->adjustSize();
    // Without a primary screen the panel is still shown, at the position the platform gives it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        panel->move(area.center() - QPoint(panel->width() / 2, panel->height() / 2));
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

} // namespace tavren

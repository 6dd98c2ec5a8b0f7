#pragma once

#include "updates/UpdateFeed.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tavren {

class AppSelfInstaller;

// The view's own failure: an address it will not hand to the installer.
enum class UpdateInstallError { notInstallable };
QString describe(UpdateInstallError error);

// The offer in the software update window: the release, its notes, and "Later", "Download…" and, when this
// copy can replace itself, "Install & Relaunch", with "Cancel" while its install has not been handed over.
// An install that has started goes on when the view goes; its progress reaches the view only while the view
// exists.
class UpdateAvailableView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* noNotes = "Bug fixes and improvements.";

    UpdateAvailableView(UpdateRelease release, QList<UpdateBuildNotes> notes, std::function<void()> onClose,
        AppSelfInstaller& installer, QWidget* parent = nullptr);

    // "Tavren Terminal build 512 · v2.1".
    static QString subtitle(const UpdateRelease& release);
    // The address "Download…" opens: http or https only.
    static std::optional<QUrl> downloadAddress(const UpdateRelease& release);
    // The address the installer fetches: https only.
    static std::optional<QUrl> installAddress(const UpdateRelease& release);
    // The feed's symbol when the symbol table knows it, else a generic one: a feed's name never reaches the
    // theme or the bundled files.
    static QString featureSymbol(const QString& name);
    static QColor tintColor(UpdateTint tint, const QPalette& palette);

    const std::optional<QString>& installStatus() const { return installStatus_; }
    const std::optional<QString>& installError() const { return installError_; }
    bool isInstalling() const { return installStatus_ && !installError_; }
    bool offersInstall() const;
    // The feature rows built in one turn of the event loop; the rest follow on later turns.
    static constexpr qsizetype notesBatch = 8;
    bool notesAreComplete() const;

    void openDownload();
    void startInstall();
    void cancelInstall();

private:
    void showInstallState();
    void buildNotes();

    UpdateRelease release_;
    QList<UpdateBuildNotes> notes_;
    std::function<void()> onClose_;
    AppSelfInstaller& installer_;
    std::optional<QString> installStatus_;
    std::optional<QString> installError_;
    QLabel* statusText_ = nullptr;
    QProgressBar* statusIndicator_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* install_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QVBoxLayout* notesColumn_ = nullptr;
    QWidget* currentSection_ = nullptr;
    qsizetype nextNotes_ = 0;
    qsizetype nextFeature_ = 0;
};

} // namespace tavren

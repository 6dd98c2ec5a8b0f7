/*
 * Lays out a release offer in the constructor, then updates its status, error and button widgets
 * as an install proceeds. Note rows are created in batches, and a build index, a feature index and
 * the current section carry the position from one turn of the event loop to the next. Starting an
 * install checks the address, hands it to the installer and takes status and error texts back
 * through callbacks. Those texts are kept in two optionals, from which showInstallState() derives
 * what the action area shows and enables.
 */
#include "updates/ui/UpdateAvailableView.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/UrlOpener.h"
#include "updates/AppSelfInstaller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::StringLiterals;

// The argument is not looked at, because the enum has a single value; a second one would need a
// choice here.
QString describe(UpdateInstallError)
{
    return u"This copy can't update itself — download the update manually."_s;
}

namespace {

// A pointSize of 0 keeps the label's inherited size. Plain text matters because titles and
// descriptions come from the feed and must not be read as markup.
QLabel* text(const QString& content, QWidget* parent, qreal pointSize = 0, bool bold = false)
{
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

void paint(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QWidget* featureRow(const UpdateFeature& feature, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* symbol = new QLabel(row);
    // The box is fixed and larger than the symbol's size of 26, so the titles of all rows line up
    // whatever the shape of each symbol.
    symbol->setFixedSize(44, 40);
    symbol->setAlignment(Qt::AlignCenter);
    const QColor tint = UpdateAvailableView::tintColor(feature.tint(), row->palette());
    // The pixmap is drawn for the parent's pixel ratio to stay sharp on a scaled screen; without a
    // parent a ratio of 1 is assumed.
    symbol->setPixmap(symbolPixmap(UpdateAvailableView::featureSymbol(feature.symbol), 26, tint,
        parent ? parent->devicePixelRatioF() : 1.0));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* title = text(feature.title, row, 14, true);
    title->setObjectName(u"featureTitle"_s);
    column->addWidget(title);
    QLabel* description = text(feature.description, row, 13);
    paint(*description, namedColor(NamedColor::secondary, row->palette()));
    column->addWidget(description);
    layout->addLayout(column, 1);
    return row;
}

// A build's section with its heading; its feature rows are added as they are built.
QWidget* notesSection(const UpdateBuildNotes& notes, bool headed, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(u"notesSection"_s);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (headed) {
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        QLabel* build = text(u"Build "_s + QString::number(notes.build), section, 0, true);
        build->setObjectName(u"buildHeading"_s);
        // The heading stays on one line, and the divider beside it takes the remaining width
        // through its stretch.
        build->setWordWrap(false);
        paint(*build, namedColor(NamedColor::secondary, section->palette()));
        heading->addWidget(build);
        heading->addWidget(divider(section), 1);
        layout->addLayout(heading);
    }
    return section;
}

} // namespace

// The release and the notes are moved into members, so the body must read release_ and notes_, not
// the parameters. The installer is held by reference and has to outlive the view.
UpdateAvailableView::UpdateAvailableView(UpdateRelease release, QList<UpdateBuildNotes> notes,
    std::function<void()> onClose, AppSelfInstaller& installer, QWidget* parent)
    : QWidget(parent)
    , release_(std::move(release))
    , notes_(std::move(notes))
    , onClose_(std::move(onClose))
    , installer_(installer)
{
    setMinimumSize(480, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->setContentsMargins(0, 28, 0, 16);
    QLabel* title = text(u"Update Available"_s, this, 26, true);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    QLabel* line = text(subtitle(release_), this);
    line->setObjectName(u"subtitle"_s);
    line->setAlignment(Qt::AlignCenter);
    paint(*line, namedColor(NamedColor::secondary, palette()));
    header->addWidget(line);
    layout->addLayout(header);
    layout->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    // The content follows the viewport's width, so long descriptions wrap instead of running out
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    notesColumn_ = column;
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    if (notes_.isEmpty()) {
        QLabel* none = text(QString::fromUtf8(noNotes), content);
        paint(*none, namedColor(NamedColor::secondary, palette()));
        column->addWidget(none);
    }
    // The stretch must be in place before buildNotes(), which inserts each section just ahead of
    // the last layout item. It also keeps short notes at the top.
    column->addStretch(1);
    buildNotes();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(divider(this));

    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(16, 16, 16, 16);
    actions->setSpacing(8);
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    statusIndicator_ = new QProgressBar(this);
    statusIndicator_->setRange(0, 0);
    statusIndicator_->setTextVisible(false);
    statusIndicator_->setFixedSize(48, 10);
    // The status line is smaller than the view's font: 10 points give 8.5.
    statusText_ = text({}, this, font().pointSizeF() * 0.85);
    statusText_->setObjectName(u"installStatus"_s);
    paint(*statusText_, namedColor(NamedColor::secondary, palette()));
    errorText_ = text({}, this, font().pointSizeF() * 0.85);
    errorText_->setObjectName(u"installError"_s);
    paint(*errorText_, namedColor(NamedColor::red, palette()));
    status->addStretch(1);
    status->addWidget(statusIndicator_, 0, Qt::AlignVCenter);
    status->addWidget(statusText_);
    status->addStretch(1);
    actions->addLayout(status);
    actions->addWidget(errorText_);

    auto* buttons = new QHBoxLayout;
    later_ = new QPushButton(u"Later"_s, this);
    connect(later_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without a close handler has to be
        // tested for here.
        if (onClose_)
            onClose_();
    });
    download_ = new QPushButton(u"Download…"_s, this);
    connect(download_, &QPushButton::clicked, this, &UpdateAvailableView::openDownload);
    buttons->addWidget(later_);
    buttons->addStretch(1);
    buttons->addWidget(download_);
    // Escape goes through the button, so it does nothing while an install has "Later" disabled.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, later_, &QPushButton::animateClick);
    // install_ and cancel_ are created together or both stay null, which is why later code tests
    // them before use.
    if (installer_.canInstall()) {
        // "&&" is the ampersand itself: a single one would make a shortcut letter of the "R".
        install_ = new QPushButton(u"Install && Relaunch"_s, this);
        install_->setObjectName(u"installButton"_s);
        QFont semibold = install_->font();
        // A step above the other buttons (14 against the desktop's 13), whatever the desktop's size is.
        semibold.setPointSizeF(semibold.pointSizeF() * 14.0 / 13.0);
        semibold.setWeight(QFont::DemiBold);
        install_->setFont(semibold);
        install_->setDefault(true);
        connect(install_, &QPushButton::clicked, this, &UpdateAvailableView::startInstall);
        cancel_ = new QPushButton(u"Cancel"_s, this);
        connect(cancel_, &QPushButton::clicked, this, &UpdateAvailableView::cancelInstall);
        buttons->addWidget(cancel_);
        buttons->addWidget(install_);
        for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
            auto* enter = new QShortcut(QKeySequence(key), this);
            connect(enter, &QShortcut::activated, install_, &QPushButton::animateClick);
        }
    }
    actions->addLayout(buttons);
    layout->addLayout(actions);
    // Comes last, because it touches the status widgets and buttons created above.
    showInstallState();
}

QString UpdateAvailableView::subtitle(const UpdateRelease& release)
{
    QString line = u"Tavren Terminal build "_s + QString::number(release.build);
    if (release.version)
        line += u" · v"_s + *release.version;
    return line;
}

namespace {

// Gives the address only when it parses, names a host and has one of the listed schemes; a release
// without an address gives none. An "ftp" address passes the first checks and then matches no
// scheme of either caller.
std::optional<QUrl> addressWithScheme(
    const UpdateRelease& release, std::initializer_list<QLatin1String> schemes)
{
    if (!release.url)
        return std::nullopt;
    // Strict parsing refuses malformed text that QUrl's tolerant mode would try to repair.
    const QUrl url(*release.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    for (const QLatin1String scheme : schemes) {
        if (url.scheme().compare(scheme, Qt::CaseInsensitive) == 0)
            return url;
    }
    return std::nullopt;
}

} // namespace

std::optional<QUrl> UpdateAvailableView::downloadAddress(const UpdateRelease& release)
{
    return addressWithScheme(release, { "http"_L1, "https"_L1 });
}

std::optional<QUrl> UpdateAvailableView::installAddress(const UpdateRelease& release)
{
    return addressWithScheme(release, { "https"_L1 });
}

QString UpdateAvailableView::featureSymbol(const QString& name)
{
    // The table is fetched at the first call and kept for the rest of the run. Matching is
    // case-sensitive, so a known name in other capitals also becomes the sparkle.
    static const QStringList known = knownSymbols();
    return known.contains(name) ? name : u"sparkle"_s;
}

QColor UpdateAvailableView::tintColor(UpdateTint tint, const QPalette& palette)
{
    // There is no default label, so a compiler that checks switches can point out a tint added to
    // the enum but not here. The return at the end covers a value outside the enum.
    switch (tint) {
    case UpdateTint::accent:
        return namedColor(NamedColor::accent, palette);
    case UpdateTint::blue:
        return namedColor(NamedColor::blue, palette);
    case UpdateTint::purple:
        return namedColor(NamedColor::purple, palette);
    case UpdateTint::orange:
        return namedColor(NamedColor::orange, palette);
    case UpdateTint::green:
        return namedColor(NamedColor::green, palette);
    case UpdateTint::red:
        return namedColor(NamedColor::red, palette);
    case UpdateTint::yellow:
        return namedColor(NamedColor::yellow, palette);
    case UpdateTint::cyan:
        return namedColor(NamedColor::cyan, palette);
    case UpdateTint::teal:
        // This tint and indigo, pink, brown and mint below are fixed values, the same in light and
        // dark palettes.
        return QColor(48, 176, 199);
    case UpdateTint::indigo:
        return QColor(88, 86, 214);
    case UpdateTint::pink:
        return QColor(255, 45, 85);
    case UpdateTint::brown:
        return QColor(162, 132, 94);
    case UpdateTint::mint:
        return QColor(0, 199, 190);
    }
    return namedColor(NamedColor::accent, palette);
}

bool UpdateAvailableView::notesAreComplete() const
{
    // Counts finished builds, not rows: the index moves on only after a build's last row. An empty
    // list is complete from the start.
    return nextNotes_ >= notes_.size();
}

// A batch of rows now and the rest on later turns of the event loop: the window shows at once, and the
// longest notes never hold the loop for more than a batch.
void UpdateAvailableView::buildNotes()
{
    QWidget* content = notesColumn_->parentWidget();
    qsizetype built = 0;
    // With builds of 5 and 6 features, the first turn makes 5 rows and then 3, leaving nextNotes_
    // at 1 and nextFeature_ at 3. The second turn makes the remaining 3 and finishes.
    while (!notesAreComplete() && built < notesBatch) {
        const UpdateBuildNotes& notes = notes_[nextNotes_];
        // Zero means the build has not begun. One resumed on a later turn goes on in
        // currentSection_ and gets no second section.
        if (nextFeature_ == 0) {
            currentSection_ = notesSection(notes, notes_.size() >= 2, content);
            // The last item is the stretch, so with a count of 1 the section goes to index 0, and
            // with 2 to index 1, which keeps the feed's order.
            notesColumn_->insertWidget(notesColumn_->count() - 1, currentSection_);
        }
        if (nextFeature_ < notes.features.size()) {
            // The cast holds because notesSection() gives its sections a QVBoxLayout.
            auto* layout = static_cast<QVBoxLayout*>(currentSection_->layout());
            layout->addWidget(featureRow(notes.features[nextFeature_], currentSection_));
            ++nextFeature_;
            ++built;
        }
        // Tested apart from the row branch, so that a build without features moves on too;
        // otherwise the loop would never leave it.
        if (nextFeature_ >= notes.features.size()) {
            ++nextNotes_;
            nextFeature_ = 0;
        }
    }
    // The view is the timer's context object, so a turn still pending when the view is destroyed
    // does not run.
    if (!notesAreComplete())
        QTimer::singleShot(0, this, &UpdateAvailableView::buildNotes);
}

bool UpdateAvailableView::offersInstall() const
{
    return install_ != nullptr;
}

// Callers change the two optionals first and then call this. The "Relaunching…" text is compared
// character for character with the reported status, so the wording must stay the same on both
// sides for "Cancel" to disappear.
void UpdateAvailableView::showInstallState()
{
    const bool installing = isInstalling();
    errorText_->setVisible(installError_.has_value());
    errorText_->setText(installError_.value_or(QString()));
    // An error outranks a status; with neither set, both lines are hidden.
    const bool showStatus = !installError_ && installStatus_;
    statusIndicator_->setVisible(showStatus);
    statusText_->setVisible(showStatus);
    statusText_->setText(installStatus_.value_or(QString()));
    later_->setEnabled(!installing);
    // Only the presence of an address counts here; its scheme is judged when the button is
    // pressed.
    download_->setEnabled(release_.url && !installing);
    if (install_)
        install_->setEnabled(release_.url && !installing);
    // Once the script has it, there is nothing left to stop.
    if (cancel_)
        cancel_->setVisible(installing && installStatus_ != u"Relaunching…"_s);
}

void UpdateAvailableView::cancelInstall()
{
    // The installer is asked only while an install is running. If it answers false, the status
    // stays as it is.
    if (!isInstalling() || !installer_.cancel())
        return;
    installStatus_.reset();
    showInstallState();
}

void UpdateAvailableView::openDownload()
{
    if (std::optional<QUrl> url = downloadAddress(release_))
        UrlOpener::open(*url);
    // Comes after the last use of release_, since the handler may take down the window that holds
    // this view.
    if (onClose_)
        onClose_();
}

void UpdateAvailableView::startInstall()
{
    if (isInstalling() || !install_)
        return;
    // An error from an earlier attempt has to go first: while one is set, isInstalling() is false
    // and the new attempt's status would stay hidden.
    installError_.reset();
    showInstallState();
    const std::optional<QUrl> url = installAddress(release_);
    // A plain http address ends here with an error, although "Download…" accepts it.
    if (!url) {
        installStatus_.reset();
        installError_ = describe(UpdateInstallError::notInstallable);
        showInstallState();
        return;
    }
    QPointer<UpdateAvailableView> view(this);
    installer_.install(
        *url, release_.sha256,
        [view](const QString& status) {
            if (!view)
                return;
            view->installStatus_ = status;
            view->showInstallState();
        },
        [view](const AppSelfInstaller::Error& error) {
            if (!view)
                return;
            // Dropping the status as the error is set makes isInstalling() false, so the buttons
            // are enabled again for another try.
            view->installStatus_.reset();
            view->installError_ = error.description();
            view->showInstallState();
        });
}

} // namespace tavren

/*
 * Shows the boards in the trust store as a list that is thrown away and built again at each
 * reload. reload() takes a snapshot of the store through BoardCertificateRow::rows, and showRows()
 * turns that snapshot into widgets, so the widgets hold no state of their own. Reloads come from
 * the constructor, from the store's change signal and from forget(), which changes the store first
 * and then reads it back.
 */
#include "settings/ui/BoardCertificatesSection.h"

#include "connections/CertificateTrust.h"
#include "platform/ui/PaletteFollower.h"
#include "platform/ui/Symbols.h"
#include "settings/ui/SettingsSectionBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Trusted states are drawn green with a check mark; whatever else isTrusted() turns down is drawn
// orange with an exclamation mark. The wording comes from stateText(), so a new state needs no
// change here unless it wants a third look.
QWidget* stateLabel(BoardCertificateRow::State state, QWidget* parent)
{
    const bool trusted = BoardCertificateRow::isTrusted(state);
    const NamedColor hue = trusted ? NamedColor::green : NamedColor::orange;
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* text = SettingsSectionBox::styledLabel(
        BoardCertificateRow::stateText(state), TextStyle::caption, hue, line);
    text->setObjectName(u"certificateState"_s);
    text->setWordWrap(false);
    auto* icon = new QLabel(line);
    icon->setObjectName(u"certificateStateSymbol"_s);
    // The symbol is as tall as a line of the caption text, which is why the text label is made
    // before the icon although it stands to its right.
    const int side = QFontMetrics(text->font()).height();
    const QString symbol = trusted ? u"checkmark.shield.fill"_s : u"exclamationmark.shield.fill"_s;
    // The pixmap has its colour painted in, so it has to be drawn again for another palette; the
    // callback reads the icon's palette and pixel ratio each time it runs.
    PaletteFollower::follow(icon, [icon, symbol, side, hue] {
        icon->setPixmap(
            symbolPixmap(symbol, side, namedColor(hue, icon->palette()), icon->devicePixelRatioF()));
    });
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    return line;
}

// A fingerprint has no place to break a line at, so it wraps anywhere rather than widen the window; it is
// selectable as one piece of text.
QPlainTextEdit* fingerprintView(const QString& fingerprint, QWidget* parent)
{
    auto* view = new QPlainTextEdit(fingerprint, parent);
    view->setObjectName(u"certificateFingerprint"_s);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrapMode(QTextOption::WrapAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(SettingsSectionBox::monospaced(TextStyle::caption2, parent->font()));
    view->viewport()->setAutoFillBackground(false);
    setRoleFollowingPalette(view, QPalette::Text, NamedColor::secondary);
    view->document()->setDocumentMargin(0);
    const int lines = 2;
    // Room for two lines and 2 pixels to spare: with a line spacing of 14 the height is 2 * 14 + 2
    // = 30. The document margin is set to 0 above, so it has no part in the sum, and with both
    // scroll bars off a third line would be out of sight.
    view->setFixedHeight(lines * QFontMetrics(view->font()).lineSpacing() + 2);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return view;
}

} // namespace

BoardCertificatesSection::BoardCertificatesSection(CertificateTrust& trust, QWidget* parent)
    : QWidget(parent)
    , trust_(trust)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new SettingsSectionBox(QLatin1String(header), QLatin1String(footerText), this);
    layout->addWidget(section);
    // showRows() empties this layout completely, so only the certificate rows or the empty text
    // may be put in it.
    rowLayout_ = section->rows();
    // Queued: a save posts its change while the store may still be busy, and the list is read afresh.
    connect(
        &trust_, &CertificateTrust::didChange, this, &BoardCertificatesSection::reload, Qt::QueuedConnection);
    reload();
}

void BoardCertificatesSection::reload()
{
    rows_ = BoardCertificateRow::rows(trust_.allBoards());
    showRows();
}

// Reloads directly instead of waiting for the queued signal, so the row is gone as soon as the
// click has been handled.
void BoardCertificatesSection::forget(const QString& host)
{
    trust_.forget(host);
    reload();
}

void BoardCertificatesSection::showRows()
{
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row may hold the "Forget" button whose click is being handled: it leaves the section now
            // and is deleted once the click is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting the item does not delete its widget;
        // both have to be disposed of.
        delete item;
    }
    if (rows_.isEmpty()) {
        auto* empty = SettingsSectionBox::styledLabel(
            QLatin1String(BoardCertificateRow::emptyText), TextStyle::body, NamedColor::secondary, this);
        empty->setObjectName(u"noCertificates"_s);
        rowLayout_->addWidget(empty);
        return;
    }
    for (const BoardCertificateRow& row : rows_)
        rowLayout_->addWidget(makeRow(row));
}

QWidget* BoardCertificatesSection::makeRow(const BoardCertificateRow& row)
{
    auto* widget = new QWidget(this);
    widget->setObjectName(u"certificateRow"_s);
    widget->setProperty("host", row.host);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* host = new QLabel(row.host, widget);
    host->setObjectName(u"certificateHost"_s);
    // Plain text keeps a host name that looks like markup from being rendered as such.
    host->setTextFormat(Qt::PlainText);
    column->addWidget(host);
    column->addWidget(stateLabel(row.state, widget));
    for (const QString& fingerprint : row.fingerprints)
        column->addWidget(fingerprintView(fingerprint, widget));
    layout->addLayout(column, 1);
    auto* forgetButton = new QPushButton(u"Forget"_s, widget);
    forgetButton->setObjectName(u"forgetCertificate"_s);
    forgetButton->setFlat(true);
    // The click handler keeps its own copy of the name: `row` refers into rows_, which the reload
    // after a forget replaces.
    const QString hostName = row.host;
    connect(forgetButton, &QPushButton::clicked, this, [this, hostName] { forget(hostName); });
    layout->addWidget(forgetButton, 0, Qt::AlignVCenter);
    return widget;
}

} // namespace tavren

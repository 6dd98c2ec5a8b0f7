/*
 * Builds the compose form and keeps one draft in step with its widgets. Edits in the fields go
 * straight into state_, and edits in the rich editor go into editor_; the send sequence is built
 * on both. send() raises the sending flag and starts that sequence, whose signals come back as
 * redrawn file chips, an error in the banner, or the closing of the window. The body has a plain
 * and a rich form, and applyRichText() converts between them whenever the shared setting and this
 * window's mode differ. The actions are made in the constructor, but populateToolbar() must run
 * before they appear in a toolbar.
 */
#include "mail/ui/ComposeEmailView.h"

#include "TavrenANSI/Log.h"
#include "mail/ComposeText.h"
#include "mail/ContactsHelper.h"
#include "mail/HtmlToQuotedPlainText.h"
#include "mail/MailSession.h"
#include "mail/ui/AutocompleteField.h"
#include "mail/ui/RichBodyEditor.h"
#include "mail/ui/WebViews.h"
#include "platform/Defaults.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A hairline between the fields in the tertiary colour of the palette of the moment: the palette's Mid
// shade, which the line used to take, is the window's own colour in many dark palettes.
class Divider final : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Fills contentsRect(), not rect(), so the left margin set by divider() stays empty and the
    // line starts after the inset. The colour is looked up at each paint, which lets it follow a
    // palette change.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), namedColor(NamedColor::tertiary, palette()));
    }
};

// The default inset equals the 16-pixel left margin of the field rows, so the line starts level
// with their labels; 0 gives a line over the full width.
QFrame* divider(QWidget* parent, int inset = 16)
{
    auto* line = new Divider(parent);
    line->setContentsMargins(inset, 0, 0, 0);
    line->setFixedHeight(1);
    return line;
}

// Names a palette role instead of a fixed colour, so the text follows the palette without being
// set again.
QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

const char* flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// Members are initialised in the order the header declares them: sequence_ comes after state_ and
// editor_, so both exist when it is given them. The parameter `state` has been moved from by then,
// which is why the body reads only state_.
ComposeEmailView::ComposeEmailView(MailSession& session, ComposeEmailState state, Defaults& defaults,
    ContactsHelper& contacts, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , defaults_(defaults)
    , contacts_(contacts)
    , state_(std::move(state))
    , sequence_(session, state_, editor_)
{
    setMinimumSize(500, 400);
    // Read first, since updateActions() and the check at the end of the constructor both depend on
    // it. Only the flag is set here; the HTML is made later by applyRichText().
    editor_.isRichText = defaults_.boolValue(QLatin1String(richTextKey));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The error banner.
    banner_ = new QWidget(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 4, 12, 4);
    auto* warning = new QLabel(banner_);
    warning->setPixmap(symbolPixmap(u"exclamationmark.triangle.fill"_s, 14,
        namedColor(NamedColor::orange, palette()), devicePixelRatioF()));
    bannerText_ = secondaryLabel(QString(), banner_);
    bannerText_->setWordWrap(true);
    auto* dismiss = new QPushButton(u"Dismiss"_s, banner_);
    dismiss->setFlat(true);
    connect(dismiss, &QPushButton::clicked, this, &ComposeEmailView::dismissError);
    bannerRow->addWidget(warning);
    bannerRow->addWidget(bannerText_, 1);
    bannerRow->addWidget(dismiss);
    // Stays hidden until setSendError() is given a message.
    banner_->hide();
    column->addWidget(banner_);

    // The sender.
    auto* fromRow = new QWidget(this);
    auto* fromLayout = new QHBoxLayout(fromRow);
    fromLayout->setContentsMargins(16, 6, 16, 6);
    auto* fromTitle = secondaryLabel(u"From:"_s, fromRow);
    fromTitle->setFixedWidth(50);
    fromTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fromLabel_ = new QLabel(senderText(), fromRow);
    fromLayout->addWidget(fromTitle);
    fromLayout->addWidget(fromLabel_, 1);
    column->addWidget(fromRow);
    column->addWidget(divider(this));
    // With `this` as context the connection ends with the form, so the lambda cannot run on a
    // label that is gone.
    connect(
        &session, &MailSession::emailSettingsChanged, this, [this] { fromLabel_->setText(senderText()); });

    // The text goes in before textChanged is connected. The handler calls updateActions(), which
    // uses richAction_ and sendAction_, and those are not made until further down.
    toField_ = new AutocompleteField(u"To:"_s, &session, &contacts_, this);
    toField_->setText(state_.to);
    connect(toField_, &AutocompleteField::textChanged, this, [this](const QString& text) {
        state_.to = text;
        updateActions();
    });
    column->addWidget(toField_);
    column->addWidget(divider(this));

    ccEdit_ = new QLineEdit(state_.cc, this);
    // textEdited reports the user's typing only, not setText(), so a later setText() on this field
    // would not reach state_.cc by itself.
    connect(ccEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.cc = text; });
    ccRow_ = new QWidget(this);
    auto* ccColumn = new QVBoxLayout(ccRow_);
    ccColumn->setContentsMargins(0, 0, 0, 0);
    ccColumn->setSpacing(0);
    ccColumn->addWidget(fieldRow(u"CC:"_s, ccEdit_));
    ccColumn->addWidget(divider(ccRow_));
    ccRow_->hide();
    column->addWidget(ccRow_);

    bccEdit_ = new QLineEdit(state_.bcc, this);
    connect(bccEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.bcc = text; });
    bccRow_ = new QWidget(this);
    auto* bccColumn = new QVBoxLayout(bccRow_);
    bccColumn->setContentsMargins(0, 0, 0, 0);
    bccColumn->setSpacing(0);
    bccColumn->addWidget(fieldRow(u"BCC:"_s, bccEdit_));
    bccColumn->addWidget(divider(bccRow_));
    bccRow_->hide();
    column->addWidget(bccRow_);

    // The subject also refreshes the actions, because canSend() asks the draft again and the Send
    // button has to follow.
    subjectEdit_ = new QLineEdit(state_.subject, this);
    connect(subjectEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.subject = text;
        updateActions();
    });
    column->addWidget(fieldRow(u"Subject:"_s, subjectEdit_));
    column->addWidget(divider(this, 0));
    column->addSpacing(4);

    // The body.
    auto* body = new QWidget(this);
    bodyStack_ = new QStackedLayout(body);
    plainEditor_ = new QPlainTextEdit(body);
    plainEditor_->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Pixel sizes are whole numbers: a stored size of 13.5 gives 13 here, while the rich editor is
    // handed the unrounded value.
    mono.setPixelSize(int(fontSize()));
    plainEditor_->setFont(mono);
    plainEditor_->setPlainText(state_.body);
    plainEditor_->document()->setDocumentMargin(8);
    // Unlike textEdited on the line edits, textChanged also fires for setPlainText(), so changes
    // made by code reach state_.body as well. It is connected after the first fill, which needs no
    // writing back.
    connect(plainEditor_, &QPlainTextEdit::textChanged, this,
        [this] { state_.body = plainEditor_->toPlainText(); });
    bodyStack_->addWidget(plainEditor_);
    column->addWidget(body, 1);

    // The attached files.
    chipsDivider_ = divider(this, 0);
    column->addWidget(chipsDivider_);
    chipsArea_ = new QScrollArea(this);
    chipsArea_->setFrameShape(QFrame::NoFrame);
    // With both scroll bars off and a fixed height, the strip stays a single row of 36 pixels.
    chipsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea_->setFixedHeight(36);
    chipsArea_->setWidgetResizable(true);
    auto* chips = new QWidget(chipsArea_);
    chipsRow_ = new QHBoxLayout(chips);
    chipsRow_->setContentsMargins(12, 4, 12, 4);
    chipsRow_->setSpacing(8);
    chipsArea_->setWidget(chips);
    column->addWidget(chipsArea_);

    // Actions, placed by the window's toolbar.
    ccAction_ = new QAction(u"CC Field"_s, this);
    ccAction_->setCheckable(true);
    // toggled comes from a click as well as from setChecked(), so the menu entry and the row agree
    // whichever way the change was made.
    connect(ccAction_, &QAction::toggled, this, &ComposeEmailView::setShowCC);
    bccAction_ = new QAction(u"BCC Field"_s, this);
    bccAction_->setCheckable(true);
    connect(bccAction_, &QAction::toggled, this, &ComposeEmailView::setShowBCC);
    richAction_ = new QAction(this);
    connect(richAction_, &QAction::triggered, this, &ComposeEmailView::toggleRichText);
    attachAction_ = new QAction(symbolIcon(u"paperclip"_s), u"Attach files"_s, this);
    attachAction_->setToolTip(u"Attach files"_s);
    connect(attachAction_, &QAction::triggered, this, &ComposeEmailView::chooseFiles);
    // Our own drawing: see the forums' reply bar.
    sendAction_ = new QAction(symbolIcon(u"paperplane"_s), u"Send"_s, this);
    sendAction_->setToolTip(u"Send (Ctrl+Return)"_s);
    // Return and the keypad's Enter are different keys to Qt, so both are listed.
    sendAction_->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) });
    sendAction_->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to a widget. Adding it to the form makes
    // Ctrl+Return work without a toolbar.
    addAction(sendAction_);
    connect(sendAction_, &QAction::triggered, this, &ComposeEmailView::send);

    connect(&sequence_, &ComposeSendSequence::attachmentsChanged, this, &ComposeEmailView::rebuildChips);
    // The flag is lowered first so that the Send button is back when the message shows. The chips
    // are redrawn because their upload marks are fixed when they are made.
    connect(&sequence_, &ComposeSendSequence::failed, this, [this](const QString& message) {
        setSending(false);
        setSendError(message);
        rebuildChips();
    });
    // isSending_ is left on, so canSend() stays false until the window has gone. The test against
    // `this` matters for a form without a host window, where window() returns the form itself.
    connect(&sequence_, &ComposeSendSequence::sent, this, [this] {
        // This form's own window, whichever window is in front now.
        if (QWidget* own = window(); own && own != this)
            own->close();
    });
    connect(&defaults_, &Defaults::changed, this, &ComposeEmailView::settingChanged);

    // The draft arrives with a plain body, so starting in rich mode is a conversion like any
    // other. It needs bodyStack_, plainEditor_ and richAction_, hence its place near the end.
    if (editor_.isRichText)
        applyRichText(true);
    rebuildChips();
    updateActions();
}

ComposeEmailView::~ComposeEmailView() = default;

// The edit is created as a child of the form and moved into the row here; hiding or deleting the
// row then takes the edit with it.
QWidget* ComposeEmailView::fieldRow(const QString& label, QLineEdit* edit)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(4);
    layout->addWidget(secondaryLabel(label, row));
    edit->setFrame(false);
    edit->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    return row;
}

QWidget* ComposeEmailView::chipStrip() const
{
    return chipsArea_;
}

// Falls back to the user name while no address is set. The session is held by a QPointer, so once
// it is destroyed the result is an empty string.
QString ComposeEmailView::senderText() const
{
    if (!session_)
        return {};
    return session_->emailSettingsAddress().isEmpty() ? session_->username()
                                                      : session_->emailSettingsAddress();
}

// A missing value, text that is not a number, zero and negative sizes all give the default of 14;
// a stored "16" converts to 16.
double ComposeEmailView::fontSize() const
{
    const QVariant stored = defaults_.value(QLatin1String(fontSizeKey));
    bool ok = false;
    const double size = stored.toDouble(&ok);
    return ok && size > 0 ? size : defaultFontSize;
}

// Places the form's actions in the toolbar. Until this has run, addressAction_ and sendingAction_
// are null, and updateActions() has to allow for that.
void ComposeEmailView::populateToolbar(QToolBar* toolbar)
{
    addressButton_ = new QToolButton(toolbar);
    addressButton_->setIcon(symbolIcon(u"person.badge.plus"_s));
    addressButton_->setToolTip(u"Show address fields"_s);
    addressButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(addressButton_);
    menu->addAction(ccAction_);
    menu->addAction(bccAction_);
    addressButton_->setMenu(menu);
    // A widget in a toolbar is shown and hidden through the action that addWidget() returns, not
    // through the widget, so the action is what is kept.
    addressAction_ = toolbar->addWidget(addressButton_);
    toolbar->addAction(richAction_);
    toolbar->addAction(attachAction_);
    toolbar->addAction(sendAction_);

    auto* sending = new QWidget(toolbar);
    auto* row = new QHBoxLayout(sending);
    row->setContentsMargins(4, 0, 4, 0);
    auto* progress = new QProgressBar(sending);
    // An empty range makes the bar a busy indicator, as no share of the work is known.
    progress->setRange(0, 0);
    progress->setFixedWidth(48);
    progress->setTextVisible(false);
    row->addWidget(progress);
    row->addWidget(secondaryLabel(u"Sending..."_s, sending));
    sendingAction_ = toolbar->addWidget(sending);
    // Needed here to hide "Sending..." at once, since both new toolbar actions start out visible.
    updateActions();
}

// Brings the actions in line with the mode, the draft and the sending flag; call it after changing
// one of them. The icon shows the mode in use and the tooltip the mode a click leads to: in rich
// mode the icon is bold-italic-underline and the tooltip "Switch to plain text".
void ComposeEmailView::updateActions()
{
    const bool rich = editor_.isRichText;
    richAction_->setIcon(symbolIcon(rich ? u"bold.italic.underline"_s : u"text.quote"_s));
    richAction_->setToolTip(rich ? u"Switch to plain text"_s : u"Switch to rich text"_s);
    richAction_->setText(richAction_->toolTip());
    sendAction_->setEnabled(canSend());
    // While a send runs these give way to the "Sending..." indicator. The null check covers the
    // constructor's call, made before the address button exists.
    for (QAction* action : { addressAction_, richAction_, attachAction_, sendAction_ })
        if (action)
            action->setVisible(!isSending_);
    if (sendingAction_)
        sendingAction_->setVisible(isSending_);
}

void ComposeEmailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // exchange() returns the old value: false at the first show, which goes on, and true at each
    // later one, such as after the window was minimised or hidden.
    if (std::exchange(shownOnce_, true))
        return;
    // The list is requested only when no users are known yet and the session is in packet mode.
    if (session_ && session_->knownUsers().isEmpty() && session_->isInPacketMode())
        session_->requestUserList();
    // Done at the first show and not in the constructor, because the question about contacts is
    // meant to go over a window that is on screen.
    contacts_.requestAccessIfNeeded();
}

// Serves both as the slot of ccAction_ and as a call from code. setShowCC(true) from code shows
// the row and checks the action; that emits toggled and comes back here, where the states now
// match and the loop ends.
void ComposeEmailView::setShowCC(bool shown)
{
    ccRow_->setVisible(shown);
    if (ccAction_->isChecked() != shown)
        ccAction_->setChecked(shown);
}

// Keeps row and action in step in the same way as setShowCC(), with the comparison ending the
// round trip.
void ComposeEmailView::setShowBCC(bool shown)
{
    bccRow_->setVisible(shown);
    if (bccAction_->isChecked() != shown)
        bccAction_->setChecked(shown);
}

// The message and the banner's visibility change only here, so the two agree: no value hides the
// banner, and a new message replaces the last.
void ComposeEmailView::setSendError(std::optional<QString> error)
{
    sendError_ = std::move(error);
    bannerText_->setText(sendError_.value_or(QString()));
    banner_->setVisible(sendError_.has_value());
}

void ComposeEmailView::dismissError()
{
    setSendError(std::nullopt);
}

void ComposeEmailView::setSending(bool sending)
{
    // Without this, setting the same value twice would emit sendingChanged for no change.
    if (isSending_ == sending)
        return;
    // Set before updateActions(), which reads the flag to choose between the buttons and the
    // indicator.
    isSending_ = sending;
    updateActions();
    emit sendingChanged(sending);
}

void ComposeEmailView::send()
{
    // send() is public, so the disabled button is not enough of a guard. canSend() is also false
    // during a send, which stops a second press from starting another.
    if (!canSend())
        return;
    setSendError(std::nullopt);
    // Raised before start(), so that a failure reported from inside start() would find the flag on
    // and could lower it. The other order would leave it on after such a failure.
    setSending(true);
    sequence_.start();
}

// MARK: editing mode

void ComposeEmailView::toggleRichText()
{
    // The setting is every window's: each one converts its own body when it changes.
    const bool wanted = !editor_.isRichText;
    // `wanted` is fixed beforehand because this call can reach settingChanged() and flip
    // isRichText before it returns. The check that follows then sees the modes agree and does not
    // convert a second time.
    defaults_.setValue(QLatin1String(richTextKey), wanted);
    if (editor_.isRichText != wanted)
        applyRichText(wanted); // the setting did not move; this window switches alone
}

void ComposeEmailView::settingChanged(const QString& key)
{
    if (key == QLatin1String(richTextKey)) {
        const bool rich = defaults_.boolValue(key);
        // The comparison protects the text: applyRichText(true) on a window already in rich mode
        // would rebuild the HTML from the older plain body and lose the edits made since.
        if (rich != editor_.isRichText)
            applyRichText(rich);
    } else if (key == QLatin1String(fontSizeKey)) {
        // The plain editor gets the new size even while the rich one is in front, so it is right
        // when the user switches back.
        QFont mono = plainEditor_->font();
        mono.setPixelSize(int(fontSize()));
        plainEditor_->setFont(mono);
        if (richEditor_)
            richEditor_->setFontSize(fontSize());
    }
}

// Converts the body and swaps the editors; call it only for a real change of mode. While rich mode
// is on, edits go to editor_ alone and state_.body keeps the text from before the switch.
void ComposeEmailView::applyRichText(bool rich)
{
    if (!rich) {
        // The conversion gets the HTML, the plain text belonging to it and the body from before
        // the switch, so state_.body must not be overwritten earlier.
        state_.body = ComposeText::richToPlainBody(editor_.htmlBody, editor_.plainBodyFromHTML, state_.body);
        editor_.isRichText = false;
        plainEditor_->setPlainText(state_.body);
        bodyStack_->setCurrentWidget(plainEditor_);
        if (richEditor_) {
            bodyStack_->removeWidget(richEditor_);
            // deleteLater() and not delete, since the call may come from a handler the editor is
            // still running. The pointer is cleared at once, because other methods take a non-null
            // richEditor_ as usable.
            richEditor_->deleteLater();
            richEditor_ = nullptr;
        }
    } else {
        editor_.htmlBody = ComposeText::plainToEditorHTML(state_.body);
        // Keeps the pair matched until the first contentChanged: switching back without an edit
        // finds the HTML and the very text it was made from.
        editor_.plainBodyFromHTML = state_.body;
        editor_.isRichText = true;
        makeRichEditor();
    }
    updateActions();
}

// Loads the new editor from editor_.htmlBody, so that must be set first. An editor still present
// is replaced, not reused.
void ComposeEmailView::makeRichEditor()
{
    if (richEditor_) {
        bodyStack_->removeWidget(richEditor_);
        richEditor_->deleteLater();
    }
    richEditor_ = WebViews::makeRichEditor(editor_.htmlBody, fontSize(), this);
    // Cancel gives no value, while OK on an empty line gives an empty string, so the editor can
    // tell the two apart.
    richEditor_->setPrompt([this](const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString answer
            = QInputDialog::getText(this, QString(), text, QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(answer) : std::nullopt;
    });
    // Files dropped on the rich editor take the same path as those dropped on the window.
    richEditor_->setFileDrop([this](const QStringList& paths) {
        for (const QString& path : paths)
            addDroppedFile(path);
    });
    connect(
        richEditor_, &RichBodyEditor::contentChanged, this, [this](const QString& html, const QString& text) {
            // Both are stored together, as richToPlainBody() later needs the HTML and its plain
            // text from the same moment.
            editor_.htmlBody = html;
            editor_.plainBodyFromHTML = text;
        });
    bodyStack_->addWidget(richEditor_);
    bodyStack_->setCurrentWidget(richEditor_);
}

// MARK: attachments

void ComposeEmailView::chooseFiles()
{
    // open() returns at once and the dialog deletes itself on closing, so it must not live on the
    // stack. filesSelected comes only when the choice is accepted; cancelling changes nothing.
    auto* dialog = new QFileDialog(window(), u"Attach files"_s);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::filesSelected, this, &ComposeEmailView::handleImportedFiles);
    dialog->open();
}

// A refused file does not stop the others: of three files with the second refused, the first and
// third are attached. If several refusals carry a message, the banner shows the last.
void ComposeEmailView::handleImportedFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // The list is passed as it stands, including files accepted earlier in this loop, so each
        // file is judged against those before it.
        auto added = ComposeAttachment::fromFile(path, state_.attachments);
        if (auto* refusal = std::get_if<ComposeAttachment::Refusal>(&added)) {
            if (refusal->message)
                setSendError(refusal->message);
            continue;
        }
        state_.attachments.append(std::get<ComposeAttachment>(std::move(added)));
    }
    rebuildChips();
}

// Takes one dropped file. It differs from handleImportedFiles() in that an image is also placed in
// the body when the rich editor is open; it is still attached as a file.
void ComposeEmailView::addDroppedFile(const QString& path)
{
    Log::debug([&] { return "[Compose] addDroppedFile: " + path.toStdString(); });
    auto added = ComposeAttachment::fromFile(path, state_.attachments);
    if (auto* refusal = std::get_if<ComposeAttachment::Refusal>(&added)) {
        if (refusal->message)
            setSendError(refusal->message);
        return;
    }
    ComposeAttachment attachment = std::get<ComposeAttachment>(std::move(added));
    if (editor_.isRichText && richEditor_ && attachment.mimeType.startsWith("image/"_L1)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // readAll() returns what it got even when reading fails, so the error is checked to
            // keep half an image out of the body. The file is attached either way.
            if (file.error() == QFileDevice::NoError)
                richEditor_->insertImage(
                    u"data:"_s + attachment.mimeType + u";base64,"_s + QString::fromLatin1(bytes.toBase64()),
                    attachment.filename);
        }
    }
    // Moved last, because the file name and type are still needed for the image above.
    state_.attachments.append(std::move(attachment));
    rebuildChips();
}

// Finds the file by id, as positions shift when others are removed. An unknown id removes nothing.
void ComposeEmailView::removeAttachment(const QUuid& id)
{
    // Has to come before the removal, since the fileEntryId needed for the request is stored in
    // the entry itself. A file without one is only dropped from the draft.
    for (const ComposeAttachment& attachment : state_.attachments)
        if (attachment.id == id && attachment.fileEntryId && session_)
            session_->deleteComposeAttachment(*attachment.fileEntryId);
    state_.attachments.removeIf([&](const ComposeAttachment& attachment) { return attachment.id == id; });
    rebuildChips();
}

// Draws the attachment as it is now. Nothing updates a chip afterwards; a change of state reaches
// the screen through rebuildChips().
QWidget* ComposeEmailView::makeChip(const ComposeAttachment& attachment)
{
    auto* chip = new QFrame(chipsArea_->widget());
    // The name limits the style sheet to the chip. QLabel is a QFrame too, so a plain QFrame rule
    // would also paint the labels inside.
    chip->setObjectName(u"chip"_s);
    QColor tint = palette().color(QPalette::PlaceholderText);
    tint.setAlphaF(0.12f);
    chip->setStyleSheet(
        u"QFrame#chip { background: rgba(%1,%2,%3,%4); border-radius: 6px; }"_s.arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.alphaF()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    auto* icon = new QLabel(chip);
    icon->setPixmap(symbolPixmap(
        attachment.symbolName(), 11, palette().color(QPalette::WindowText), devicePixelRatioF()));
    row->addWidget(icon);
    auto* name = new QLabel(attachment.filename, chip);
    row->addWidget(name);
    auto* size = secondaryLabel(attachment.sizeText(), chip);
    size->setVisible(!size->text().isEmpty());
    row->addWidget(size);
    // Uploading is tested first and wins over the check mark; a file that is neither uploading nor
    // has an entry id gets no mark.
    if (attachment.isUploading) {
        auto* progress = new QProgressBar(chip);
        progress->setObjectName(u"uploading"_s);
        progress->setRange(0, 0);
        progress->setFixedSize(24, 8);
        progress->setTextVisible(false);
        row->addWidget(progress);
    } else if (attachment.fileEntryId) {
        auto* done = new QLabel(chip);
        done->setObjectName(u"uploaded"_s);
        done->setPixmap(symbolPixmap(
            u"checkmark.circle.fill"_s, 10, namedColor(NamedColor::green, palette()), devicePixelRatioF()));
        row->addWidget(done);
    }
    auto* remove = new QToolButton(chip);
    remove->setObjectName(u"remove"_s);
    remove->setAutoRaise(true);
    remove->setIcon(symbolIcon(u"xmark.circle.fill"_s, palette().color(QPalette::PlaceholderText)));
    remove->setToolTip(u"Remove "_s + attachment.filename);
    // The id is copied because the button outlives this call, while `attachment` refers to an
    // entry in a list that can change or shrink.
    const QUuid id = attachment.id;
    connect(remove, &QToolButton::clicked, this, [this, id] { removeAttachment(id); });
    row->addWidget(remove);
    return chip;
}

// Throws away the whole strip and builds it from state_.attachments, so chips and list cannot
// drift apart. Call it after each change to the list or to an upload state.
void ComposeEmailView::rebuildChips()
{
    // takeAt() hands over the layout item but not its widget, so both are disposed of. The widget
    // goes through deleteLater(), since a chip's own remove button leads here while its click is
    // still being handled.
    while (QLayoutItem* item = chipsRow_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const ComposeAttachment& attachment : state_.attachments)
        chipsRow_->addWidget(makeChip(attachment));
    // Pushes the chips to the left. The stretch is an item without a widget, which is why the loop
    // above checks for null.
    chipsRow_->addStretch(1);
    const bool any = !state_.attachments.isEmpty();
    chipsArea_->setVisible(any);
    chipsDivider_->setVisible(any);
}

// MARK: Paste as Quotation

void ComposeEmailView::pasteWithQuoting()
{
    pasteWithQuoting(QApplication::clipboard()->mimeData());
}

// Adds at the end of the body, not at the cursor. setPlainText() puts the cursor back at the
// start, so it is moved to the end, after the added text.
void ComposeEmailView::appendToPlainBody(const QString& text)
{
    state_.body += text;
    plainEditor_->setPlainText(state_.body);
    plainEditor_->moveCursor(QTextCursor::End);
}

// HTML wins over text: a clipboard holding both uses only the HTML. A null clipboard leaves both
// strings empty, and nothing is added.
void ComposeEmailView::pasteWithQuoting(const QMimeData* clipboard)
{
    const bool rich = editor_.isRichText;
    Log::debug([&] { return std::string("[Compose] pasteWithQuoting called, isRichText=") + flag(rich); });
    const QString html = clipboard && clipboard->hasHtml() ? clipboard->html() : QString();
    const QString text = clipboard && clipboard->hasText() ? clipboard->text() : QString();
    if (rich) {
        if (!html.isEmpty()) {
            if (richEditor_)
                richEditor_->appendHTML(html);
            Log::debug([&] {
                return "[Compose] Inserted HTML into WKWebView (" + std::to_string(html.size()) + " chars)";
            });
        } else if (!text.isEmpty()) {
            // appendHTML() takes markup, so plain text is converted first; otherwise a "<" in it
            // could be read as a tag.
            if (richEditor_)
                richEditor_->appendHTML(ComposeText::plainToEditorHTML(text));
            Log::debug([] { return std::string("[Compose] Inserted plain text into WKWebView"); });
        }
        // Ends rich mode here, so that state_.body and the hidden plain editor are left alone.
        return;
    }
    if (!html.isEmpty()) {
        const QString quoted = htmlToQuotedPlainText(html);
        // The clipboard's words stay out of the log: only how much was converted.
        Log::debug([&] {
            return "[Compose] Converted HTML to quoted plain: " + std::to_string(quoted.size()) + " chars";
        });
        appendToPlainBody(quoted);
    } else if (!text.isEmpty()) {
        appendToPlainBody(text);
    }
}

} // namespace tavren

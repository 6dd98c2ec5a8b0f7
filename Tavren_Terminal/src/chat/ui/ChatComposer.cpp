/*
 * Joins the text box, the send and attach buttons, the mention suggestions and the banner of an
 * edit into one widget. A change of the text, typed or set by code, comes back through textChanged
 * and refreshes the send button and the suggestions. What may be sent, and whether the box is then
 * cleared, is decided by ChatComposerRules from the text, the message in editing_ and the
 * connection. The banner follows editing_, so code that changes editing_ calls updateBanner
 * afterwards. Files leave as signals, while messages go straight to the session.
 */
#include "chat/ui/ChatComposer.h"

#include "chat/ui/ChatAvatarSource.h"

#include "TavrenANSI/Log.h"
#include "chat/ChatComposerRules.h"
#include "chat/ChatMessageMenu.h"
#include "chat/ChatSession.h"
#include "chat/ui/ChatAttachment.h"
#include "chat/ui/ChatTextView.h"
#include "chat/ui/UserAvatar.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "transfers/FileChooser.h"

#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cornerRadius = 8;

// A rounded card: the composer box (control background, thin outline) or the suggestions panel (window
// colour with a shadow).
class ComposerCard : public QWidget {
public:
    ComposerCard(bool outlined, QWidget* parent)
        : QWidget(parent)
        , outlined_(outlined)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the outline within the widget, where a line along the very
        // edge would lose its outer half.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.fillPath(shape, palette().color(outlined_ ? QPalette::Base : QPalette::Window));
        if (outlined_) {
            painter.setPen(namedColor(NamedColor::secondary, palette(), 0.3));
            painter.drawPath(shape);
        }
    }

private:
    bool outlined_;
};

// The desktop's file dialog, opened without blocking the window.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent)
        : parent_(parent)
    {
    }
    void chooseFile(const QString& title, std::function<void(std::optional<QString>)> done) override
    {
        // The dialog deletes itself on closing, so nothing here keeps a pointer to it, and each
        // call makes a new one.
        auto* dialog = new QFileDialog(parent_, title);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A pick and a cancel both end in done, a cancel or an empty path as nullopt, so the
        // caller gets an answer either way.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
            [done](const QString& path) { done(path.isEmpty() ? std::nullopt : std::optional(path)); });
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [done] { done(std::nullopt); });
        dialog->open();
    }

private:
    // Guarded, so that a parent destroyed earlier leaves the dialog without a parent and not with
    // a dangling pointer.
    QPointer<QWidget> parent_;
};

// The button takes no keyboard focus, so a click on it leaves the cursor in the text.
QToolButton* plainSymbolButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedWidth(ChatComposerRules::buttonWidth);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    return button;
}

} // namespace

// Members are built in the order the header declares them. fontSize_ therefore already holds 12
// when text_ is given 13, and banner_ and box_ exist before the widgets that name them as parent.
ChatComposer::ChatComposer(ChatSession& session, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , suggestions_(new ComposerCard(false, this))
    , suggestionRows_(new QVBoxLayout(suggestions_))
    , banner_(new QWidget(this))
    , bannerPencil_(new QLabel(banner_))
    , bannerClose_(new QToolButton(banner_))
    , box_(new ComposerCard(true, this))
    , attach_(plainSymbolButton(box_))
    , send_(plainSymbolButton(box_))
    , text_(new ChatTextView(fontSize_ + 1, 0, box_))
{
    setObjectName(u"chatComposer"_s);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    suggestions_->setObjectName(u"mentionSuggestions"_s);
    auto* shadow = new QGraphicsDropShadowEffect(suggestions_);
    shadow->setColor(QColor(0, 0, 0, int(0.33 * 255)));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 0);
    suggestions_->setGraphicsEffect(shadow);
    suggestionRows_->setContentsMargins(0, 0, 0, 0);
    suggestionRows_->setSpacing(0);
    auto* suggestionsInset = new QHBoxLayout;
    // While the panel is hidden this layout counts as empty, so its margins take no room above the
    // box.
    suggestionsInset->setContentsMargins(50, 0, 50, 4);
    suggestionsInset->addWidget(suggestions_);
    stack->addLayout(suggestionsInset);
    suggestions_->hide();

    banner_->setObjectName(u"editingBanner"_s);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(14, 6, 14, 0);
    bannerRow->setSpacing(6);
    bannerRow->addWidget(bannerPencil_);
    // The order matters: the title becomes bannerTexts_[0] and the hint bannerTexts_[1], and the
    // colours below are set by those positions.
    for (const QString& text : { ChatComposerRules::editingTitle, ChatComposerRules::editingHint }) {
        auto* label = new QLabel(text, banner_);
        label->setTextFormat(Qt::PlainText);
        bannerTexts_.append(label);
        bannerRow->addWidget(label);
    }
    QPalette secondary = banner_->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, secondary));
    bannerTexts_[0]->setPalette(secondary);
    QPalette tertiary = banner_->palette();
    tertiary.setColor(QPalette::WindowText, namedColor(NamedColor::tertiary, tertiary));
    bannerTexts_[1]->setPalette(tertiary);
    bannerRow->addStretch();
    bannerClose_->setObjectName(u"cancelEditing"_s);
    bannerClose_->setAutoRaise(true);
    bannerClose_->setToolTip(ChatComposerRules::cancelEditingHelp);
    bannerClose_->setAccessibleName(ChatComposerRules::cancelEditingHelp);
    connect(bannerClose_, &QToolButton::clicked, this, &ChatComposer::cancelEditing);
    bannerRow->addWidget(bannerClose_);
    stack->addWidget(banner_);
    banner_->hide();

    box_->setObjectName(u"composerBox"_s);
    auto* boxRow = new QHBoxLayout(box_);
    boxRow->setContentsMargins(1, 1, 1, 1);
    boxRow->setSpacing(0);
    attach_->setObjectName(u"attachButton"_s);
    attach_->setToolTip(u"Attach a file"_s);
    attach_->setAccessibleName(u"Attach"_s);
    send_->setObjectName(u"sendButton"_s);
    send_->setToolTip(u"Send"_s);
    send_->setAccessibleName(u"Send"_s);
    text_->setObjectName(u"composerText"_s);
    text_->setAccessibleName(u"Message"_s);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setStyleSheet(u"QTextEdit { background: transparent; }"_s);
    boxRow->addWidget(attach_, 0, Qt::AlignVCenter);
    boxRow->addWidget(text_, 1);
    boxRow->addWidget(send_, 0, Qt::AlignVCenter);
    auto* boxInset = new QHBoxLayout;
    boxInset->setContentsMargins(10, 8, 10, 12);
    boxInset->addWidget(box_);
    stack->addLayout(boxInset);

    connect(attach_, &QToolButton::clicked, this, &ChatComposer::attach);
    connect(send_, &QToolButton::clicked, this, &ChatComposer::submitInput);
    // The callbacks are plain functions that no connection ends for them, so each checks this
    // guarded pointer and does nothing, or returns false, once the composer is gone.
    QPointer<ChatComposer> self(this);
    text_->onSubmit = [self] {
        if (self)
            self->submitInput();
    };
    text_->onTyping = [self] {
        if (self && self->session_)
            self->session_->noteUserTyping();
    };
    // The result is true only if there was a suggestion to complete; Escape below likewise returns
    // true only if an edit was under way.
    text_->onTab = [self] { return self && self->completeMentionOnTab(); };
    text_->onDropFiles = [self](const QList<QUrl>& urls) {
        if (self)
            emit self->filesDropped(urls);
    };
    text_->onEscape = [self] { return self && self->cancelEditingOnEscape(); };
    text_->onPasteImage = [self](const QByteArray& data, const QString& extension) {
        if (self)
            self->uploadPastedImage(data, extension);
    };
    // This also fires for setInput, which is why submitting, replying and editing need not refresh
    // the button and the suggestions themselves.
    connect(text_, &QTextEdit::textChanged, this, &ChatComposer::inputChanged);
    // The wanted height is kept, because a later change of font size has to work out the editor's
    // height from it again.
    connect(text_, &ChatTextView::heightWanted, this, [this](double height) {
        wantedHeight_ = height;
        applySizes();
    });
    // The connection decides both whether sending is possible and whether the whole composer is
    // enabled. The list of users below decides who can be suggested.
    connect(&session, &ChatSession::connectionStateChanged, this, &ChatComposer::updateSendButton);
    connect(&session, &ChatSession::usersChanged, this, &ChatComposer::updateSuggestions);
    applySizes();
    updateSendButton();
}

ChatComposer::~ChatComposer() = default;

QString ChatComposer::input() const
{
    return text_->text();
}

// Setting the text that is already there does nothing, so the cursor stays where it is. Otherwise
// the cursor goes to the end, ready for typing on after a reply or a completed mention.
void ChatComposer::setInput(const QString& text)
{
    if (text_->text() == text)
        return;
    text_->setText(text);
    QTextCursor cursor = text_->textCursor();
    cursor.movePosition(QTextCursor::End);
    text_->setTextCursor(cursor);
}

QAbstractButton* ChatComposer::sendButton() const
{
    return send_;
}

QAbstractButton* ChatComposer::attachButton() const
{
    return attach_;
}

// The suggestion rows take their font and symbol sizes from fontSize_ as they are built, so they
// are rebuilt after the new size is stored.
void ChatComposer::setFontSize(double size)
{
    fontSize_ = size;
    text_->setFontSize(ChatComposerRules::textSize(size));
    applySizes();
    updateSuggestions();
}

// The layout only affects what stands before a name in the suggestions, so rebuilding them is
// enough.
void ChatComposer::setClassicLayout(bool classic)
{
    classic_ = classic;
    updateSuggestions();
}

// Applies fontSize_ and wantedHeight_ to the editor, the icons and the banner. Icons are drawn
// anew at the screen's pixel ratio, since scaling the old pixmaps would blur them.
void ChatComposer::applySizes()
{
    text_->setFixedHeight(ChatComposerRules::editorHeight(wantedHeight_, fontSize_));
    const int symbol = int(ChatComposerRules::symbolSize(fontSize_));
    attach_->setIcon(QIcon(symbolPixmap(
        u"plus.circle.fill"_s, symbol, namedColor(NamedColor::secondary, palette()), devicePixelRatioF())));
    attach_->setIconSize({ symbol, symbol });
    send_->setIconSize({ symbol, symbol });
    QFont bannerFont = font();
    bannerFont.setPointSizeF(ChatComposerRules::bannerTextSize(fontSize_));
    for (QLabel* label : bannerTexts_)
        label->setFont(bannerFont);
    // The fraction is dropped before the 2 is added: a banner text size of 11.5 gives symbols of
    // 13.
    const int bannerSymbol = int(ChatComposerRules::bannerTextSize(fontSize_)) + 2;
    bannerPencil_->setPixmap(symbolPixmap(
        u"pencil"_s, bannerSymbol, namedColor(NamedColor::secondary, palette()), devicePixelRatioF()));
    bannerClose_->setIcon(QIcon(symbolPixmap(u"xmark.circle.fill"_s, bannerSymbol,
        namedColor(NamedColor::secondary, palette()), devicePixelRatioF())));
    bannerClose_->setIconSize({ bannerSymbol, bannerSymbol });
    // The send icon depends on the text as well as the size, so it is drawn in its own method.
    updateSendButton();
}

void ChatComposer::inputChanged()
{
    updateSendButton();
    updateSuggestions();
}

// Colour and enabled state are worked out apart. The accent colour needs only text that is not
// blank, while enabling also takes the connection into account, so a typed message can show in
// accent on a disabled button.
void ChatComposer::updateSendButton()
{
    const bool hasText = !ChatComposerRules::trimmed(input()).isEmpty();
    send_->setIcon(QIcon(symbolPixmap(u"arrow.up.circle.fill"_s,
        int(ChatComposerRules::symbolSize(fontSize_)),
        namedColor(hasText ? NamedColor::accent : NamedColor::secondary, palette()), devicePixelRatioF())));
    send_->setEnabled(session_ && ChatComposerRules::canSend(input(), session_->isChatConnected()));
    // After the board ended the chat nothing typed could go anywhere until the user reconnects.
    setEnabled(!session_ || !session_->hasBoardEnded());
}

// Works out the matching names from the text and the users present, keeps them for Tab, and builds
// all rows afresh. It runs on each change of the text, the users, the font size or the layout.
void ChatComposer::updateSuggestions()
{
    if (!session_)
        return;
    const QStringList names
        = ChatComposerRules::mentionSuggestions(input(), session_->chatUsers(), session_->username());
    mentionSuggestions_ = names;
    // takeAt only takes the item out of the layout. The widget still belongs to the panel and
    // would stay visible there, so both are deleted.
    while (QLayoutItem* item = suggestionRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    suggestions_->setVisible(!names.isEmpty());
    QFont mono(u"DejaVu Sans Mono"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(fontSize_);
    for (qsizetype at = 0; at < names.size(); ++at) {
        const QString& name = names[at];
        // The suggestion is only a name, so the bot mark is looked up among the users, ignoring
        // case. A name not found counts as a person.
        bool isBot = false;
        for (const ChatUserPresence& person : session_->chatUsers()) {
            if (person.name.compare(name, Qt::CaseInsensitive) == 0) {
                isBot = person.isBot;
                break;
            }
        }
        auto* row = new QPushButton(suggestions_);
        row->setObjectName(u"mentionSuggestion"_s);
        row->setFlat(true);
        row->setFocusPolicy(Qt::NoFocus);
        row->setStyleSheet(u"QPushButton { text-align: left; border: none; padding: 5px 10px; }"_s);
        auto* content = new QHBoxLayout(row);
        content->setContentsMargins(10, 5, 10, 5);
        content->setSpacing(6);
        // The bubble layout shows an avatar for everyone, without a picture if no source is set.
        // The classic layout marks bots with a sparkle and puts nothing before other names.
        if (!classic_) {
            auto* avatar
                = new UserAvatar(name, 20, isBot, avatars_ ? avatars_->avatarFor(name) : std::nullopt, row);
            // Clicks pass through the avatar, and the label below, to the row, which is the button
            // that completes the name.
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            content->addWidget(avatar);
        } else if (isBot) {
            auto* sparkle = new QLabel(row);
            sparkle->setPixmap(symbolPixmap(u"sparkle"_s, int(fontSize_ - 2),
                namedColor(NamedColor::purple, palette()), devicePixelRatioF()));
            content->addWidget(sparkle);
        }
        auto* label = new QLabel(u'@' + name, row);
        // A name comes from another user, so it is shown as typed and not read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFont(mono);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(label);
        content->addStretch();
        // A push button sizes itself by its own text and icon, which are empty here, and ignores
        // the layout inside it. Without this the row could be lower than its contents.
        row->setMinimumHeight(content->sizeHint().height());
        // The name is captured by value, since the list it comes from ends with this call.
        connect(row, &QPushButton::clicked, this, [this, name] { insertMention(name); });
        suggestionRows_->addWidget(row);
        // Lines go between rows and not after the last: three names give three rows and two lines.
        if (at + 1 < names.size()) {
            auto* line = new QFrame(suggestions_);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setStyleSheet(u"color: rgba(128,128,128,60);"_s);
            suggestionRows_->addWidget(line);
        }
    }
}

void ChatComposer::updateBanner()
{
    banner_->setVisible(editing_.has_value());
}

// The submission is worked out first because it reads the text and editing_, both of which are
// reset below. If it does not clear the input, the text and the edit stay for another try. It can
// also clear the input without a message, and then nothing is sent.
void ChatComposer::submitInput()
{
    if (!session_)
        return;
    const ChatComposerRules::Submission submission
        = ChatComposerRules::submit(input(), editing_, session_->isChatConnected());
    if (!submission.clearsInput)
        return;
    editing_.reset();
    updateBanner();
    setInput(QString());
    if (submission.message)
        session_->sendMessage(*submission.message);
}

// The current text goes into the reply, so a draft is passed on and not simply dropped. An edit
// under way stays under way.
void ChatComposer::reply(const QString& author)
{
    setInput(ChatMessageMenu::replyInput(input(), author));
    requestFocus();
}

// The message's text replaces what is in the box, and a second call replaces the edit under way.
// Nothing reaches the session until submitInput.
void ChatComposer::startEditing(const ClientChatMessage& message)
{
    editing_ = message;
    updateBanner();
    setInput(wholeBodyText(message));
    requestFocus();
}

// Empties the box. The text that stood there before the edit was not kept, so it does not come
// back.
void ChatComposer::cancelEditing()
{
    editing_.reset();
    updateBanner();
    setInput(QString());
}

bool ChatComposer::cancelEditingOnEscape()
{
    if (!editing_)
        return false;
    cancelEditing();
    return true;
}

// Tab takes the first suggestion. With none it returns false and changes nothing.
bool ChatComposer::completeMentionOnTab()
{
    if (mentionSuggestions_.isEmpty())
        return false;
    insertMention(mentionSuggestions_.first());
    return true;
}

// Does nothing if the text no longer holds an @. On Tab, name refers into mentionSuggestions_,
// which setInput refills through textChanged, so name must not be read after that call.
void ChatComposer::insertMention(const QString& name)
{
    if (!input().contains(u'@'))
        return;
    setInput(ChatComposerRules::insertMention(input(), name));
    mentionSuggestions_.clear();
    // setInput changes nothing when the text is already the same, so the suggestions are worked
    // out again here in any case.
    updateSuggestions();
}

// Counting up gives each request a number of its own, from 1 on, so that two requests in a row
// differ.
void ChatComposer::requestFocus()
{
    text_->setFocusRequest(++focusRequest_);
}

// A chooser that was set comes first and is not owned here. Otherwise the desktop dialog's chooser
// is made on first use and kept for later calls.
void ChatComposer::attach()
{
    FileChooser* chooser = chooser_;
    if (!chooser) {
        if (!dialogChooser_)
            dialogChooser_ = std::make_unique<DialogFileChooser>(window());
        chooser = dialogChooser_.get();
    }
    // The answer can come long after this method has returned, even after the composer is gone.
    QPointer<ChatComposer> self(this);
    chooser->chooseFile(u"Attach a File"_s, [self](std::optional<QString> path) {
        if (self)
            self->filePicked(path);
    });
}

// A cancelled choice arrives as nullopt and ends here, as does an empty path.
void ChatComposer::filePicked(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return;
    Log::debug([] { return std::string("[ClientChatView] uploadPickedFile"); });
    emit uploadFileRequested(*path);
}

// The picture has to be a file before it can be uploaded, so it is written first, with the
// session's clock in seconds passed along. An empty path means there is no file, and no signal is
// sent.
void ChatComposer::uploadPastedImage(const QByteArray& data, const QString& fileExtension)
{
    if (!session_)
        return;
    const QString path = ChatAttachment::writeTemporaryPhoto(
        data, fileExtension, session_->scheduler().now().toSecsSinceEpoch());
    if (path.isEmpty())
        return;
    emit uploadPhotoRequested(path);
}

} // namespace tavren

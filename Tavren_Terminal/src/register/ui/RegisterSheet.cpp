/*
 * Runs the sign-up dialog over one RegisterSession. What the user typed lives in fields_, what the
 * board said lives in the session, and refresh() redraws the dialog from the two, choosing the
 * guidelines, form or welcome page. Showing the dialog opens the connection and hiding it ends the
 * session. Edits store into fields_, most of them followed by a refresh; news from the board
 * arrives through sessionChanged(), which also hands a new login to onRegistered_. Delayed work,
 * such as the name check, the focus and the clearing of the clipboard, goes through scheduler_.
 */
#include "register/ui/RegisterSheet.h"

#include "connections/CommunityGuidelines.h"
#include "platform/ui/SegmentButton.h"
#include "platform/ui/SheetSize.h"
#include "platform/ui/Symbols.h"
#include "register/RegisterSession.h"
#include "register/ui/CommunityGuidelinesView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;
using Tone = RegisterForm::Tone;

namespace {

constexpr int symbolSize = 14;

QColor secondaryColour(const QWidget& widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

// Fixed colours for the three signal tones; the secondary tone leaves the switch and takes the
// widget's own dimmed colour. There is no default case, so a compiler can warn about a tone added
// later and not handled here.
QColor toneColour(Tone tone, const QWidget& widget)
{
    switch (tone) {
    case Tone::red:
        return QColor(0xE5, 0x3E, 0x3E);
    case Tone::orange:
        return QColor(0xF0, 0x8C, 0x00);
    case Tone::green:
        return QColor(0x2E, 0xA0, 0x43);
    case Tone::secondary:
        break;
    }
    return secondaryColour(widget);
}

// Labels draw with WindowText and buttons with ButtonText, so both are set and the function serves
// either kind of widget. PlaceholderText is left alone, which lets secondaryColour() give the same
// answer on a widget that has been coloured before.
void setTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget.setPalette(palette);
}

QFont captionFont(const QFont& base)
{
    QFont font = base;
    // Relative to the given font, so captions follow the user's font size: 10 points become 8.5.
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont headlineFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(captionFont(label->font()));
    setTextColour(*label, secondaryColour(*label));
    return label;
}

QLabel* helpText(const QString& text)
{
    QLabel* label = caption(text);
    label->setWordWrap(true);
    return label;
}

// A caption 4 points above its field.
QWidget* labelled(const QString& title, QWidget* field)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* label = caption(title);
    label->setBuddy(field); // a reader names the field by its caption
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

// A line of one symbol and a sentence in one colour: the banner, the name's status, the problems.
QWidget* symbolLine(QLabel*& icon, QLabel*& text, bool small)
{
    // The labels are handed back through the two references because the line starts out empty;
    // showLine() fills, colours or hides it later.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon = new QLabel;
    icon->setObjectName(u"symbol"_s);
    text = new QLabel;
    text->setWordWrap(true);
    if (small)
        text->setFont(captionFont(text->font()));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return line;
}

void showLine(QWidget& line, QLabel& icon, QLabel& text, const std::optional<RegisterForm::Line>& shown)
{
    // Without a line the row is hidden and takes no space in the layout; the old text stays in the
    // label unseen and is replaced the next time there is something to show.
    line.setVisible(shown.has_value());
    if (!shown)
        return;
    const QColor colour = toneColour(shown->tone, text);
    text.setText(shown->text);
    setTextColour(text, colour);
    // A pixmap doesn't tell which symbol it shows, so the name is kept as a property beside it.
    icon.setProperty("symbol", shown->symbol);
    icon.setPixmap(symbolPixmap(shown->symbol, symbolSize, colour, text.devicePixelRatioF()));
}

// The rounded panel behind a card or the generated password, in the secondary colour at a low opacity.
class Panel : public QWidget {
public:
    Panel(double radius, double opacity)
        : radius_(radius)
        , opacity_(opacity)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor fill = secondaryColour(*this);
        // Replaces whatever alpha the palette colour has. An opacity of 0.08 leaves about 20 of
        // 255, a faint tint that works on light and dark backgrounds alike.
        fill.setAlphaF(float(opacity_));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    double radius_;
    double opacity_;
};

// A card: its title with a symbol in the headline font, then its content, 12 points apart.
Panel* card(const QString& symbol, QLabel*& title, QVBoxLayout*& content)
{
    // The caller gets the panel to place in its layout, the layout to add its rows to, and the
    // title label still empty: the password card sets its text at once, the account card leaves it
    // to refresh().
    auto* panel = new Panel(10, 0.08);
    content = new QVBoxLayout(panel);
    content->setContentsMargins(14, 14, 14, 14);
    content->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, 16, panel->palette().color(QPalette::WindowText)));
    title = new QLabel;
    title->setFont(headlineFont(title->font()));
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    content->addLayout(heading);
    return panel;
}

QToolButton* iconButton(const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // The button is reached with Tab, while a click leaves the focus in the field the user was
    // typing in.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void setSymbol(QToolButton& button, const QString& symbol)
{
    button.setProperty("symbol", symbol);
    // The icon is drawn in the text colour the button has now. Buttons whose symbol depends on
    // state, such as reveal and copy, get it set again by refreshPassword().
    button.setIcon(symbolIcon(symbol, button.palette().color(QPalette::ButtonText)));
}

} // namespace

RegisterSheet::RegisterSheet(RegisterBoard board, OnRegistered onRegistered, OnOpen onOpen, QWidget* parent)
    : RegisterSheet(std::move(board), std::move(onRegistered), std::move(onOpen), parent, Services {})
{
}

// The session is made from the member board_, since the parameter has already been moved from.
// Members are initialised in the order of their declaration, not of this list, so board_ must stay
// declared before session_. A null scheduler is passed on as it is, and the session then picks the
// standard one by itself.
RegisterSheet::RegisterSheet(
    RegisterBoard board, OnRegistered onRegistered, OnOpen onOpen, QWidget* parent, Services services)
    : QDialog(parent)
    , board_(std::move(board))
    , onRegistered_(std::move(onRegistered))
    , onOpen_(std::move(onOpen))
    , scheduler_(services.scheduler != nullptr ? *services.scheduler : Scheduler::system())
    , acceptGuidelines_(services.acceptGuidelines
              ? std::move(services.acceptGuidelines)
              : std::function<void()>([] { CommunityGuidelines::accept(); }))
    , locale_(services.locale)
    , session_(std::make_unique<RegisterSession>(board_, services.scheduler))
{
    setObjectName(u"registerSheet"_s);
    setWindowModality(Qt::WindowModal);
    fitSheetToScreen(*this, { 500, 640 }, { sheetMinimumWidth, sheetMinimumHeight });
    // Read once, here: a sheet that starts on the form does not go back to the guidelines, and
    // agreeToGuidelines() is what clears the flag.
    showGuidelines_
        = !(services.guidelinesAccepted ? services.guidelinesAccepted() : CommunityGuidelines::isAccepted());
    // Drawn before the form is built, so the generated row has a password to show from the first
    // refresh().
    fields_.password = RegisterSession::generatePassword();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack_ = new QStackedWidget;
    guidelinesPage_ = new CommunityGuidelinesView;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"form"_s);
    // The form scrolls, and so takes the focus: a reader says which form it is.
    scroll->setAccessibleName(RegisterForm::title(RegisterForm::Mode::form));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(makeFormView());
    formPage_ = scroll;
    welcomePage_ = makeSuccessView();
    // The order of the pages carries no meaning, because refresh() selects them by pointer and not
    // by index.
    stack_->addWidget(guidelinesPage_);
    stack_->addWidget(formPage_);
    stack_->addWidget(welcomePage_);
    column->addWidget(stack_, 1);
    column->addWidget(makeToolbar());

    // Connected before the session opens anything, which happens in start() when the sheet is
    // shown, so no change goes unseen.
    connect(session_.get(), &RegisterSession::changed, this, &RegisterSheet::sessionChanged);
    // Has to come last: it writes to widgets of all three pages and the toolbar, which are null
    // until their builders have run.
    refresh();
}

RegisterSheet::~RegisterSheet()
{
    // Going with its window is a way out too.
    endSession();
}

RegisterForm::Mode RegisterSheet::mode() const
{
    // Worked out afresh on each call from the flag and the session, so there is no stored mode
    // that could fall out of step with them.
    return RegisterForm::mode(showGuidelines_, RegisterForm::SessionState::of(*session_));
}

// MARK: building

QWidget* RegisterSheet::makeToolbar()
{
    toolbar_ = new QWidget;
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(16, 10, 16, 14);
    cancelButton_ = new QPushButton(u"Cancel"_s);
    cancelButton_->setObjectName(u"cancel"_s);
    // Enter goes to the page's default button, which refresh() moves between Agree and Create, and
    // not to Cancel.
    cancelButton_->setAutoDefault(false);
    agreeButton_ = new QPushButton(u"Agree"_s);
    agreeButton_->setObjectName(u"agree"_s);
    createButton_ = new QPushButton(u"Create"_s);
    createButton_->setObjectName(u"create"_s);
    row->addStretch();
    row->addWidget(cancelButton_);
    row->addWidget(agreeButton_);
    row->addWidget(createButton_);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(agreeButton_, &QPushButton::clicked, this, &RegisterSheet::agreeToGuidelines);
    connect(createButton_, &QPushButton::clicked, this, &RegisterSheet::submit);
    return toolbar_;
}

QWidget* RegisterSheet::makeFormView()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    // The banner and the error line are built empty and shown by refresh() when there is something
    // to say. The banner sits above the cards and the error below them, near the button that
    // caused it.
    banner_ = symbolLine(bannerIcon_, bannerText_, false);
    banner_->setObjectName(u"banner"_s);
    column->addWidget(banner_);
    column->addWidget(makeAccountCard());
    column->addWidget(makePasswordCard());
    column->addWidget(makeOptionalProfile());
    errorLine_ = symbolLine(errorIcon_, errorText_, false);
    errorLine_->setObjectName(u"error"_s);
    column->addWidget(errorLine_);
    column->addStretch();
    return form;
}

QWidget* RegisterSheet::makeAccountCard()
{
    QVBoxLayout* content = nullptr;
    // The title stays empty here: it depends on the board's policy, which arrives later, and
    // refresh() sets it.
    Panel* panel = card(u"person.badge.plus"_s, accountTitle_, content);
    usernameField_ = new QLineEdit;
    usernameField_->setObjectName(u"username"_s);
    usernameField_->setPlaceholderText(u"Pick a username"_s);
    content->addWidget(labelled(u"Username"_s, usernameField_));
    statusLine_ = symbolLine(statusIcon_, statusText_, true);
    statusLine_->setObjectName(u"status"_s);
    content->addWidget(statusLine_);
    emailField_ = new QLineEdit;
    emailField_->setObjectName(u"email"_s);
    emailField_->setAccessibleName(u"Email"_s);
    emailField_->setPlaceholderText(u"you@example.com"_s);
    content->addWidget(labelled(u"Email"_s, emailField_));
    content->addWidget(
        helpText(u"Your email is how you reset a forgotten password. It is never shown to other callers."_s));

    connect(usernameField_, &QLineEdit::textChanged, this, &RegisterSheet::usernameChanged);
    connect(usernameField_, &QLineEdit::returnPressed, this, [this] { focus(Field::email); });
    // Each edit of the address ends in a refresh(), because whether Create is enabled is decided
    // from fields_.
    connect(emailField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        fields_.email = text;
        refresh();
    });
    return panel;
}

QWidget* RegisterSheet::makePasswordCard()
{
    QVBoxLayout* content = nullptr;
    QLabel* title = nullptr;
    Panel* panel = card(u"key.fill"_s, title, content);
    title->setText(u"Password"_s);

    // The segmented choice between a generated password and the user's own.
    auto* choice = new QHBoxLayout;
    choice->setSpacing(0);
    generateChoice_ = new SegmentButton(u"Generate One"_s);
    generateChoice_->setObjectName(u"generateOne"_s);
    ownChoice_ = new SegmentButton(u"Use My Own"_s);
    ownChoice_->setObjectName(u"useMyOwn"_s);
    groupSegments({ generateChoice_, ownChoice_ }, panel);
    choice->addWidget(generateChoice_);
    choice->addWidget(ownChoice_);
    choice->addStretch();
    content->addLayout(choice);
    // One connection serves both directions: `own` is true when this segment is switched on and
    // false when it is switched off.
    connect(ownChoice_, &QPushButton::toggled, this, &RegisterSheet::setUseOwnPassword);

    ownPasswordField_ = new QLineEdit;
    ownPasswordField_->setObjectName(u"ownPassword"_s);
    ownPasswordField_->setEchoMode(QLineEdit::Password);
    ownPasswordField_->setPlaceholderText(u"Password"_s);
    ownPasswordBox_ = labelled(u"Password"_s, ownPasswordField_);
    content->addWidget(ownPasswordBox_);
    // textEdited is emitted for the user's typing alone. With textChanged, the clear() in
    // setUseOwnPassword() would write an empty string over the password that was just generated.
    connect(ownPasswordField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        fields_.password = text;
        refresh();
    });

    auto* generated = new Panel(6, 0.12);
    generatedRow_ = generated;
    generatedRow_->setObjectName(u"generatedPassword"_s);
    auto* row = new QHBoxLayout(generatedRow_);
    row->setContentsMargins(8, 8, 8, 8);
    generatedText_ = new QLabel;
    generatedText_->setObjectName(u"passwordText"_s);
    // What can be selected is the label's text as shown, so a hidden password is copied with the
    // copy button, which takes it from fields_.
    generatedText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    generatedText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    row->addWidget(generatedText_);
    row->addStretch();
    revealButton_ = iconButton(u"reveal"_s);
    copyButton_ = iconButton(u"copy"_s);
    copyButton_->setToolTip(u"Copy"_s);
    copyButton_->setAccessibleName(u"Copy"_s);
    generateButton_ = iconButton(u"generate"_s);
    generateButton_->setToolTip(u"Generate another"_s);
    generateButton_->setAccessibleName(u"Generate another"_s);
    setSymbol(*generateButton_, u"arrow.clockwise"_s);
    for (QToolButton* button : { revealButton_, copyButton_, generateButton_ })
        row->addWidget(button);
    content->addWidget(generatedRow_);
    connect(revealButton_, &QToolButton::clicked, this, &RegisterSheet::toggleReveal);
    connect(copyButton_, &QToolButton::clicked, this, &RegisterSheet::copyPassword);
    connect(generateButton_, &QToolButton::clicked, this, &RegisterSheet::generateAnotherPassword);

    problemLine_ = symbolLine(problemIcon_, problemText_, true);
    problemLine_->setObjectName(u"problem"_s);
    content->addWidget(problemLine_);
    // Empty until refreshPassword() sets the sentence for the chosen kind of password.
    passwordHelp_ = helpText(QString());
    passwordHelp_->setObjectName(u"passwordHelp"_s);
    content->addWidget(passwordHelp_);
    return panel;
}

QWidget* RegisterSheet::makeOptionalProfile()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A toggle button with an arrow stands for the disclosure group.
    optionalToggle_ = new QToolButton;
    optionalToggle_->setObjectName(u"optionalProfile"_s);
    optionalToggle_->setText(u"Optional profile"_s);
    optionalToggle_->setCheckable(true);
    optionalToggle_->setAutoRaise(true);
    optionalToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    optionalToggle_->setArrowType(Qt::RightArrow);
    column->addWidget(optionalToggle_, 0, Qt::AlignLeft);

    optionalContent_ = new QWidget;
    auto* content = new QVBoxLayout(optionalContent_);
    content->setContentsMargins(0, 6, 0, 0);
    content->setSpacing(12);
    realNameField_ = new QLineEdit;
    realNameField_->setObjectName(u"realName"_s);
    realNameField_->setPlaceholderText(u"Optional"_s);
    locationField_ = new QLineEdit;
    locationField_->setObjectName(u"location"_s);
    locationField_->setPlaceholderText(u"Optional"_s);
    languagePicker_ = new QComboBox;
    languagePicker_->setObjectName(u"language"_s);
    languagePicker_->setAccessibleName(u"Language"_s);
    content->addWidget(labelled(u"Real name"_s, realNameField_));
    content->addWidget(labelled(u"Location"_s, locationField_));
    languageBox_ = labelled(u"Language"_s, languagePicker_);
    content->addWidget(languageBox_);
    column->addWidget(optionalContent_);
    // Starts folded, in step with the unchecked toggle and its right arrow; the toggled handler
    // below changes all of them together.
    optionalContent_->setVisible(false);

    // This handler is the one place that opens and closes the group, so code that wants it open,
    // such as focus(), checks the button and does not show the content itself.
    connect(optionalToggle_, &QToolButton::toggled, this, [this](bool open) {
        showOptional_ = open;
        optionalToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        optionalContent_->setVisible(open);
    });
    // The real name and the location are just stored, without a refresh(); submit() picks them up
    // from fields_.
    connect(realNameField_, &QLineEdit::textChanged, this,
        [this](const QString& text) { fields_.realName = text; });
    connect(locationField_, &QLineEdit::textChanged, this,
        [this](const QString& text) { fields_.location = text; });
    // activated is emitted when the user picks an entry, not when refreshLanguages() rebuilds the
    // list, so filling the picker can't change the chosen language. The entry's data holds the
    // code, its text the name.
    connect(languagePicker_, &QComboBox::activated, this,
        [this](int index) { fields_.language = languagePicker_->itemData(index).toString(); });
    return box;
}

QWidget* RegisterSheet::makeSuccessView()
{
    // Built together with the other pages, before there is an account; refresh() fills in the
    // headline, the subtitle and the password once they are known.
    auto* view = new QWidget;
    view->setObjectName(u"welcome"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    column->addStretch();
    auto* seal = new QLabel;
    seal->setObjectName(u"seal"_s);
    seal->setPixmap(symbolPixmap(u"checkmark.seal.fill"_s, 48, toneColour(Tone::green, *seal)));
    column->addWidget(seal, 0, Qt::AlignHCenter);
    welcomeHeadline_ = new QLabel;
    welcomeHeadline_->setObjectName(u"headline"_s);
    QFont title = welcomeHeadline_->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    welcomeHeadline_->setFont(title);
    column->addWidget(welcomeHeadline_, 0, Qt::AlignHCenter);
    welcomeSubtitle_ = new QLabel(RegisterForm::welcomeSubtitle(true));
    welcomeSubtitle_->setObjectName(u"welcomeSubtitle"_s);
    welcomeSubtitle_->setWordWrap(true);
    welcomeSubtitle_->setAlignment(Qt::AlignHCenter);
    setTextColour(*welcomeSubtitle_, secondaryColour(*welcomeSubtitle_));
    // The whole width, so that a wrapped sentence gets the height of all its lines.
    column->addWidget(welcomeSubtitle_);

    // Only when the keyring could not keep the login: the password in the clear, with its copy button.
    unsavedPassword_ = new QWidget;
    unsavedPassword_->setObjectName(u"unsavedPassword"_s);
    auto* passwordRow = new QHBoxLayout(unsavedPassword_);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    unsavedPasswordText_ = new QLabel;
    unsavedPasswordText_->setObjectName(u"unsavedPasswordText"_s);
    // A password the user chose may contain characters such as < or &, which automatic rich text
    // could swallow. It has to appear here exactly as it was sent.
    unsavedPasswordText_->setTextFormat(Qt::PlainText);
    unsavedPasswordText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(unsavedPasswordText_->font().pointSizeF() * 1.2);
    unsavedPasswordText_->setFont(fixed);
    passwordRow->addWidget(unsavedPasswordText_);
    auto* copyAccepted = new QToolButton;
    copyAccepted->setObjectName(u"copyUnsavedPassword"_s);
    copyAccepted->setToolTip(u"Copy"_s);
    copyAccepted->setAccessibleName(u"Copy password"_s);
    setSymbol(*copyAccepted, u"doc.on.doc"_s);
    connect(copyAccepted, &QToolButton::clicked, this, &RegisterSheet::copyAcceptedPassword);
    passwordRow->addWidget(copyAccepted);
    // Hidden until refresh() learns that the login was not kept.
    unsavedPassword_->setVisible(false);
    column->addWidget(unsavedPassword_, 0, Qt::AlignHCenter);

    auto* buttons = new QWidget;
    buttons->setMaximumWidth(320);
    auto* list = new QVBoxLayout(buttons);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    struct Choice {
        const char16_t* title;
        const char16_t* symbol;
        Destination destination;
    };
    static constexpr Choice choices[] = { { u"Mail", u"envelope.fill", Destination::mail },
        { u"Chat", u"bubble.left.and.bubble.right.fill", Destination::chat },
        { u"Forums", u"text.bubble.fill", Destination::forums },
        { u"Terminal", u"terminal.fill", Destination::terminal } };
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(QString::fromUtf16(choice.title));
        // The title in lower case serves as the object name: "Mail" gives "mail".
        button->setObjectName(QString::fromUtf16(choice.title).toLower());
        // As in showLine(), the symbol's name is kept where it can be read back from the button.
        button->setProperty("symbol", QString::fromUtf16(choice.symbol));
        button->setIcon(symbolIcon(
            QString::fromUtf16(choice.symbol), button->palette().color(QPalette::HighlightedText)));
        button->setMinimumHeight(36);
        button->setAutoDefault(false);
        // The prominent style: the accent colour behind the title.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
        button->setPalette(palette);
        // Captured by value, so each button keeps its own destination after the loop has moved on.
        const Destination destination = choice.destination;
        connect(button, &QPushButton::clicked, this, [this, destination] { close(destination); });
        list->addWidget(button);
    }
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    // Together with the maximum above, this fixes the width at 320. Being centred in the column,
    // the list would otherwise shrink to the size its buttons ask for.
    buttons->setMinimumWidth(320);
    auto* notNow = new QPushButton(u"Not now"_s);
    notNow->setObjectName(u"notNow"_s);
    notNow->setFlat(true);
    notNow->setAutoDefault(false);
    setTextColour(*notNow, secondaryColour(*notNow));
    // Closes without a destination, exactly as Cancel does; the account exists by then and stays.
    connect(notNow, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    column->addWidget(notNow, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

// MARK: lifecycle

void RegisterSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window coming back from the task bar has not newly appeared.
    if (!event->spontaneous())
        start();
}

void RegisterSheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising the window also sends a hide event, but a spontaneous one from the window system,
    // and must not cut the connection in the middle of a sign-up.
    if (!event->spontaneous())
        endSession();
}

void RegisterSheet::start()
{
    // The user's own language stands until the board's policy arrives and sessionChanged() fits it
    // to what the board offers.
    fields_.language = RegisterSession::languageCode(locale_);
    // A sheet that is hidden and shown again opens a new connection, and clearing the flag lets
    // endSession() close that one too.
    sessionEnded_ = false;
    session_->connect();
    // With the guidelines in front there is no field to type in yet; agreeToGuidelines() sets the
    // focus later.
    if (!showGuidelines_)
        focusLater(Field::username);
}

// The closing button, the hiding that follows and the window's end all end the session; the board hears one
// goodbye.
void RegisterSheet::endSession()
{
    if (sessionEnded_)
        return;
    // Set before the call, so that anything that leads back here while the session is closing
    // returns at once.
    sessionEnded_ = true;
    session_->disconnect();
}

void RegisterSheet::close(std::optional<Destination> destination)
{
    // Ended before the dialog is hidden; done() reaches this again through hideEvent() and finds
    // the flag set.
    endSession();
    // The presenter may close the window that holds the sheet; nothing of the sheet is used after the call.
    OnOpen onOpen = onOpen_;
    // The result is Accepted when a destination was chosen. "Not now" gives Rejected although the
    // account was created, so the result doesn't tell whether a registration took place;
    // onRegistered_ does.
    done(destination ? QDialog::Accepted : QDialog::Rejected);
    if (onOpen)
        onOpen(destination);
}

void RegisterSheet::agreeToGuidelines()
{
    if (!showGuidelines_)
        return;
    // The agreement is recorded before the page changes, so the form does not appear without it.
    acceptGuidelines_();
    showGuidelines_ = false;
    refresh();
    focusLater(Field::username);
}

// MARK: the session

void RegisterSheet::sessionChanged()
{
    // `changed` doesn't say which value changed, so the policy and the registered name are
    // compared with the ones seen last. That way the language list is rebuilt and the login handed
    // over once for each new value, while the signal may come many times.
    const RegisterSession& session = *session_;
    if (session.policy() != seenPolicy_) {
        seenPolicy_ = session.policy();
        // Comes before refreshLanguages(), which selects the picker's entry by fields_.language.
        if (seenPolicy_)
            fields_.language = RegisterForm::adoptPolicyLanguage(fields_.language, seenPolicy_);
        refreshLanguages();
    }
    if (session.registeredUsername() != seenRegisteredUsername_) {
        seenRegisteredUsername_ = session.registeredUsername();
        // The board holds the password that went out, even if the field changed while it answered.
        if (seenRegisteredUsername_) {
            // sentPassword_ is empty if the name was registered without going through submit();
            // the password in the form is then the best one known.
            if (!sentPassword_)
                sentPassword_ = fields_.password;
            // False when there is no callback or when it reports failure. Either way nobody has
            // kept the login, and the refresh() below makes the welcome page show the password in
            // the clear.
            loginSaved_ = onRegistered_ && onRegistered_(*seenRegisteredUsername_, *sentPassword_);
        }
    }
    refresh();
}

void RegisterSheet::usernameChanged(const QString& text)
{
    fields_.username = text;
    // Clears the previous answer before refresh() runs, so the status line doesn't show the old
    // name's result beside the new one.
    scheduleAvailabilityCheck();
    refresh();
}

void RegisterSheet::scheduleAvailabilityCheck()
{
    // Each keystroke drops the check that is still waiting, so a name typed without pauses is
    // asked about once, after checkDelay. Cancelling comes before the early return, because a name
    // that has become unfit to check must not leave the check of its predecessor running.
    checkTask_.cancel();
    session_->clearAvailability();
    const std::optional<QString> name = RegisterForm::nameToCheck(fields_.username);
    if (!name)
        return;
    // The name is captured as it is now; the task would be cancelled by the next edit anyway.
    checkTask_
        = scheduler_.schedule(checkDelay, this, [this, name = *name] { session_->checkUsername(name); });
}

void RegisterSheet::submit()
{
    // The button shows the state of the last refresh(); this asks again with the session and the
    // fields as they are at the moment of sending.
    if (!RegisterForm::canSubmit(RegisterForm::SessionState::of(*session_), fields_))
        return;
    const RegisterForm::Submission request = RegisterForm::submission(fields_);
    // Noted before the request goes out, so it is there whenever the answer comes. The fields stay
    // editable in the meantime: if the user draws another password while waiting, this one still
    // belongs to the account.
    sentPassword_ = request.password;
    session_->registerAccount(request.username, request.password, request.email, request.realName,
        request.location, request.language);
}

// MARK: the password

void RegisterSheet::setUseOwnPassword(bool own)
{
    if (own == fields_.useOwnPassword)
        return;
    fields_.useOwnPassword = own;
    // A generated password is never restored: going back draws a new one.
    fields_.password = own ? QString() : RegisterSession::generatePassword();
    // Removes what was typed from the field in both directions, so a password of the user's own
    // doesn't linger behind the generated one.
    ownPasswordField_->clear();
    // Without the blockers, setChecked() would emit toggled and call this method again from within
    // itself.
    const QSignalBlocker blockOwn(ownChoice_);
    const QSignalBlocker blockGenerate(generateChoice_);
    ownChoice_->setChecked(own);
    generateChoice_->setChecked(!own);
    refresh();
    // After refresh(), which is what makes the field visible.
    if (own)
        focus(Field::password);
}

void RegisterSheet::toggleReveal()
{
    revealPassword_ = !revealPassword_;
    // Revealing changes nothing but the password card, so the rest of the dialog is left alone.
    refreshPassword();
}

void RegisterSheet::generateAnotherPassword()
{
    // Whether the password is revealed or hidden carries over to the new one.
    fields_.password = RegisterSession::generatePassword();
    refresh();
}

void RegisterSheet::copyPassword()
{
    copySecret(fields_.password);
}

void RegisterSheet::copyAcceptedPassword()
{
    // Takes the password that was sent rather than the one in fields_, since that is what the
    // board knows.
    if (sentPassword_)
        copySecret(*sentPassword_);
}

void RegisterSheet::copySecret(const QString& secret)
{
    auto* data = new QMimeData;
    data->setText(secret);
    // Clipboard managers that honour the mark keep no copy of the password in their history.
    data->setData(QString::fromLatin1(passwordManagerHint), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data object.
    QGuiApplication::clipboard()->setMimeData(data);
    // The context is the application and not the sheet, and the lambda holds its own copy of the
    // text, so the clipboard is still cleared after the sheet has closed. It is cleared only while
    // it holds this very text; anything the user copied since then is kept.
    scheduler_.schedule(clipboardLifetime, qApp, [secret] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->text() == secret)
            clipboard->clear();
    });
    copied_ = true;
    // Every copy resets the mark on its own, so the first of two quick copies ends it.
    scheduler_.schedule(copiedDuration, this, [this] {
        copied_ = false;
        refreshPassword();
    });
    refreshPassword();
}

// MARK: focus

void RegisterSheet::focusLater(Field field)
{
    // Called when the sheet has just been shown or the page just switched; the delay lets that
    // settle before a field is given the focus.
    scheduler_.schedule(focusDelay, this, [this, field] { focus(field); });
}

void RegisterSheet::focus(Field field)
{
    focus_ = field;
    QLineEdit* target = nullptr;
    switch (field) {
    case Field::username:
        target = usernameField_;
        break;
    case Field::email:
        target = emailField_;
        break;
    case Field::password:
        target = ownPasswordField_;
        break;
    case Field::realName:
    case Field::location:
        // Opens the optional part through its toggle, whose handler shows the fields; a field
        // inside a folded group could not take the focus. When the group is open already, this
        // does nothing.
        optionalToggle_->setChecked(true);
        target = field == Field::realName ? realNameField_ : locationField_;
        break;
    }
    target->setFocus(Qt::OtherFocusReason);
}

// MARK: showing

void RegisterSheet::refresh()
{
    // One snapshot of the session serves the whole method, so the page, the buttons and the
    // messages agree with each other. The method can be called at any time and as often as needed,
    // since it only shows state and stores none.
    const RegisterForm::SessionState state = RegisterForm::SessionState::of(*session_);
    const RegisterForm::Mode now = RegisterForm::mode(showGuidelines_, state);
    setWindowTitle(RegisterForm::title(now));
    stack_->setCurrentWidget(now == RegisterForm::Mode::guidelines ? guidelinesPage_
            : now == RegisterForm::Mode::welcome                   ? welcomePage_
                                                                   : formPage_);
    // The welcome page brings its own buttons.
    toolbar_->setVisible(now != RegisterForm::Mode::welcome);
    agreeButton_->setVisible(now == RegisterForm::Mode::guidelines);
    createButton_->setVisible(now == RegisterForm::Mode::form);
    createButton_->setText(RegisterForm::createTitle(state.isRegistering));
    createButton_->setEnabled(RegisterForm::canSubmit(state, fields_));
    // The default moves with the page, so Enter creates the account on the form and agrees on the
    // guidelines page.
    createButton_->setDefault(now == RegisterForm::Mode::form);
    agreeButton_->setDefault(now == RegisterForm::Mode::guidelines);

    showLine(*banner_, *bannerIcon_, *bannerText_, RegisterForm::banner(state, board_.name));
    accountTitle_->setText(RegisterForm::accountTitle(state.policy, board_.name));
    showLine(*statusLine_, *statusIcon_, *statusText_, RegisterForm::statusLine(state, fields_.username));
    std::optional<RegisterForm::Line> error;
    if (state.lastError)
        error = RegisterForm::Line { *state.lastError, u"exclamationmark.triangle"_s, Tone::red };
    showLine(*errorLine_, *errorIcon_, *errorText_, error);
    languageBox_->setVisible(RegisterForm::showsLanguagePicker(state.policy));
    if (state.registeredUsername)
        welcomeHeadline_->setText(RegisterForm::welcomeHeadline(*state.registeredUsername));
    // No value means that no registration has been reported yet, which counts as saved: the
    // password row stays hidden and its label empty. With false, the row appears with the password
    // that was sent.
    const bool saved = loginSaved_.value_or(true);
    welcomeSubtitle_->setText(RegisterForm::welcomeSubtitle(saved));
    unsavedPassword_->setVisible(!saved);
    unsavedPasswordText_->setText(saved ? QString() : sentPassword_.value_or(QString()));
    refreshPassword();
}

void RegisterSheet::refreshPassword()
{
    const bool own = fields_.useOwnPassword;
    ownPasswordBox_->setVisible(own);
    generatedRow_->setVisible(!own);
    // The label receives the text as RegisterForm prepares it for the revealed or hidden state;
    // the password itself stays in fields_.
    generatedText_->setText(RegisterForm::shownPassword(fields_.password, revealPassword_));
    setSymbol(*revealButton_, revealPassword_ ? u"eye.slash"_s : u"eye"_s);
    revealButton_->setToolTip(revealPassword_ ? u"Hide"_s : u"Reveal"_s);
    // The button has no text, so a screen reader is given the same word as the tooltip, "Hide" or
    // "Reveal".
    revealButton_->setAccessibleName(revealButton_->toolTip());
    setSymbol(*copyButton_, copied_ ? u"checkmark"_s : u"doc.on.doc"_s);
    const std::optional<RegistrationPolicy>& policy = session_->policy();
    std::optional<RegisterForm::Line> problem;
    // The optional from passwordProblem() is dereferenced without a test of its own, so
    // showsPasswordProblem() must answer true only when there is a problem to name. Keep the two
    // in agreement.
    if (RegisterForm::showsPasswordProblem(policy, fields_))
        problem = RegisterForm::Line { *RegisterForm::passwordProblem(policy, fields_.password),
            u"xmark.circle.fill"_s, Tone::red };
    showLine(*problemLine_, *problemIcon_, *problemText_, problem);
    passwordHelp_->setText(RegisterForm::passwordHelp(own));
}

void RegisterSheet::refreshLanguages()
{
    // Clearing and filling move the current index several times; none of these steps is announced.
    const QSignalBlocker block(languagePicker_);
    languagePicker_->clear();
    if (!seenPolicy_)
        return;
    for (const RegistrationPolicy::Language& language : seenPolicy_->languages)
        languagePicker_->addItem(language.name, language.code);
    // findData() gives the first entry with the code, which settles duplicates in the board's
    // list, and -1 when there is none. The picker then shows no selection, while fields_.language
    // keeps its value and is still what gets sent.
    languagePicker_->setCurrentIndex(languagePicker_->findData(fields_.language));
}

} // namespace tavren

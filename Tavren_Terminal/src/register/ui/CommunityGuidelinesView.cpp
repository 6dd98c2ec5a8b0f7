/*
 * Builds the guidelines page as one column of labels inside a scroll area: the introduction, a row
 * for each entry of rules(), and the dimmed note. The texts come from the static functions, and
 * everything is created in the constructor. Colours, fonts and the pixel ratio are read there
 * once, so the page keeps them as they were when it was made.
 */
#include "register/ui/CommunityGuidelinesView.h"

#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavren {

namespace {

constexpr int symbolSize = 20;

QLabel* wrappingLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* ruleRow(const CommunityGuidelinesView::Rule& rule, const QColor& accent, qreal pixelRatio)
{
    auto* row = new QWidget;
    // Made from the symbol, such as "rule:trash", so the rows can be told apart as long as no two
    // rules share a symbol.
    row->setObjectName(QStringLiteral("rule:") + QLatin1String(rule.symbol));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setPixmap(symbolPixmap(QLatin1String(rule.symbol), symbolSize, accent, pixelRatio));
    // A fixed box of 24 by 24 around the 20 point symbol keeps the texts of all rows starting at
    // the same x, however wide each symbol is drawn.
    symbol->setFixedSize(symbolSize + 4, symbolSize + 4);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(wrappingLabel(QString::fromUtf8(rule.text)), 1);
    return row;
}

} // namespace

const char* CommunityGuidelinesView::introduction()
{
    return "Tavren Terminal connects you to bulletin boards, each a community run by its own sysop. To keep "
           "them friendly places, please agree to these guidelines. You'll only see this once.";
}

const std::array<CommunityGuidelinesView::Rule, 4>& CommunityGuidelinesView::rules()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The array's size is part of the type: a fifth rule needs the 4 changed here and in
    // the header.
    static const std::array<Rule, 4> table { {
        { "hand.raised",
            "Objectionable content and abusive behavior aren't tolerated: no harassment, hate speech, "
            "threats, "
            "sexual content or spam." },
        { "trash", "Sysops remove content that breaks these rules, and the accounts that post it." },
        { "person.crop.circle.badge.xmark",
            "If someone bothers you, block them. You won't see their messages, mail or posts." },
        { "flag", "To bring something to a sysop's attention, report it." },
    } };
    return table;
}

const char* CommunityGuidelinesView::note()
{
    return "Touch and hold (or right-click) a message or a name to block or report.";
}

CommunityGuidelinesView::CommunityGuidelinesView(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("communityGuidelines"));
    // The content follows the viewport's width, which is what makes the labels wrap. With the
    // horizontal bar switched off, a wider content would be cut off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    QLabel* intro = wrappingLabel(QString::fromUtf8(introduction()));
    intro->setObjectName(QStringLiteral("introduction"));
    column->addWidget(intro);

    auto* rulesColumn = new QVBoxLayout;
    rulesColumn->setSpacing(10);
    const QColor accent = palette().color(QPalette::Highlight);
    for (const Rule& rule : rules())
        rulesColumn->addWidget(ruleRow(rule, accent, devicePixelRatioF()));
    column->addLayout(rulesColumn);

    QLabel* noteLabel = wrappingLabel(QString::fromUtf8(note()));
    noteLabel->setObjectName(QStringLiteral("note"));
    QFont callout = noteLabel->font();
    // Slightly smaller than the body text: 10 points become 9.2.
    callout.setPointSizeF(callout.pointSizeF() * 0.92);
    noteLabel->setFont(callout);
    QPalette secondary = noteLabel->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    noteLabel->setPalette(secondary);
    column->addWidget(noteLabel);
    // Takes up the spare height, so the texts stay together at the top of a tall sheet.
    column->addStretch(1);
    setWidget(content);
}

} // namespace tavren

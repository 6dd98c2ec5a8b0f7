#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/GameCatalog.h"
#include "status/BoardStatus.h"

#include "home/ui/FaceCache.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace tavren {

class LogoPicture;
class RoundedButton;

// A game of the games tab: its wide logo with the entry's badge, the board's name where several boards are
// shown, the blurb in full and one button per catalogue action.  The card itself is not clickable.
class GameCard : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal radius = 20;
    static constexpr qreal buttonRadius = 12;
    static constexpr int buttonHeight = 34;
    static constexpr int badgeInset = 10;
    static inline const QColor badgeGreen = QColor::fromRgbF(0.49f, 0.88f, 0.64f);
    static inline const QColor badgeGreenText = QColor::fromRgbF(0.04f, 0.16f, 0.10f);

    GameCard(Favorite favorite, std::optional<boardstatus::Board> board, GameCatalog::Entry game,
        BoardActions actions, std::optional<QString> boardName, QWidget* parent = nullptr);

    // A new record's entry for the same game: drawn in place; the buttons are made again only when their
    // titles changed.
    void setGame(const std::optional<boardstatus::Board>& board, const GameCatalog::Entry& game,
        const std::optional<QString>& boardName);
    const GameCatalog::Entry& game() const { return game_; }
    const std::optional<QString>& boardName() const { return boardName_; }
    const QList<RoundedButton*>& buttons() const { return buttons_; }

    struct BadgeFace {
        QColor text;
        QColor fill;
        friend bool operator==(const BadgeFace&, const BadgeFace&) = default;
    };
    static BadgeFace badgeFace(bool yourMove);
    // The badge's capsule for a card `width` wide; empty without a badge.
    QRectF badgeRect() const;
    // Where the blurb is drawn: the full height its lines take.
    QRectF blurbRect() const;
    bool showsLogo() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintFace(QPainter& painter);
    size_t faceState() const;
    struct Geometry {
        QRectF logo;
        QRectF boardName;
        QRectF blurb;
        QRect buttons;
        int height = 0;
    };
    Geometry geometryFor(int width) const;
    void makeButtons();
    void styleButtons();
    void placeButtons();
    void runButton(qsizetype index);
    QFont badgeFont() const;

    // The blurb's height for the last width asked: layouts ask for it again and again while they settle.
    struct BlurbHeight {
        qreal textWidth = -1;
        QString blurb;
        QFont font;
        qreal height = 0;
    };
    qreal blurbHeight(qreal textWidth) const;

    Favorite favorite_;
    std::optional<boardstatus::Board> board_;
    GameCatalog::Entry game_;
    BoardActions actions_;
    std::optional<QString> boardName_;
    LogoPicture* logo_;
    QList<RoundedButton*> buttons_;
    bool shown_ = false; // a first entry was taken
    mutable BlurbHeight blurbHeight_;
    FaceCache face_;
};

} // namespace tavren

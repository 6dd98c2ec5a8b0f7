#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;

namespace tavren {

class Defaults;

// "Your Picture": the user's initials and every built-in sprite by category, the stored choice marked.  A
// tile stores the choice at once and the sheet stays open for another look until "Done"; a change made
// elsewhere moves the mark too.
class AvatarPickerView : public QDialog {
    Q_OBJECT

public:
    static inline const QString settingKey = QStringLiteral("myAvatar");
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 600;
    static constexpr int tilePicture = 56;
    static constexpr int tilePadding = 3;
    static constexpr int borderWidth = 3;
    static constexpr int borderRadius = 16;
    static constexpr int minimumColumnWidth = 64;
    static constexpr int columnSpacing = 12;
    // The name of the initials tile's button; the sprites' buttons are named by their ids.
    static inline const QString initialsTileName = QStringLiteral("initials");

    AvatarPickerView(const QString& username, Defaults& defaults, QWidget* parent = nullptr);

    // The stored id, or empty.
    QString currentAvatar() const;
    // "" picks the initials, a sprite id that sprite; anything else is not a tile and stores nothing.
    void pick(const QString& tileId);
    // Columns of at least the minimum width, with the spacing between them, that fit into `width`.
    static int columnCount(int width);
    QAbstractButton* tile(const QString& tileId) const;

private:
    void showSelection();

    Defaults& defaults_;
    QList<QAbstractButton*> tiles_;
};

} // namespace tavren

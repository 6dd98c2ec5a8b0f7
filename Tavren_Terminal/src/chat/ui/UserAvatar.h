#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace tavren {

// One user's picture: their pixel sprite when the avatar identifier names one, otherwise their
// initials on a colour chosen from the name; a bot gets a sparkles mark at the bottom-trailing corner.
class UserAvatar : public QWidget {
    Q_OBJECT

public:
    UserAvatar(QString name, double size, bool isBot = false, std::optional<QString> avatar = std::nullopt,
        QWidget* parent = nullptr);

    // Up to two letters: the first of the first two words, or the first two of a single word; upper case.
    static QString initials(const QString& name);
    // The same name always gets the same colour, whatever its letter case.
    static QColor colour(const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    bool isBot_;
    std::optional<QString> avatar_;
};

} // namespace tavren

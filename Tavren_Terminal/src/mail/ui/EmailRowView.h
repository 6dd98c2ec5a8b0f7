#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

namespace tavren {

struct ClientEmail;
class MailListModel;

// Draws one message row of a MailListModel: the unread dot, the correspondent (bold while the message or
// its conversation is unread), the conversation badge from two messages, the date, the paperclip and size
// hints, and the subject.  Holds no state but its fonts and the dates it has written; `showFrom` is false in
// the sent folder.
//
// Another model, such as a list of several boards' mail, gives each row's ClientEmail under `emailRole`,
// and may give a board's name under `boardRole`, drawn as a third line under the subject.
class EmailRowView final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { emailRole = Qt::UserRole + 64, boardRole };

    static constexpr int dotSize = 8;
    static constexpr int spacing = 8;
    static constexpr int verticalPadding = 4;

    explicit EmailRowView(QObject* parent = nullptr);

    void setShowFrom(bool showFrom) { showFrom_ = showFrom; }
    bool showFrom() const { return showFrom_; }

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintEmail(QPainter* painter, const QStyleOptionViewItem& option, const ClientEmail& email,
        const QString& board) const;

    struct Fonts {
        explicit Fonts(const QFont& base);
        QFont base;
        QFont name;
        QFont bold;
        QFont small;
        QFont badge;
        QFontMetrics nameMetrics;
        QFontMetrics boldMetrics;
        QFontMetrics smallMetrics;
        QFontMetrics badgeMetrics;
    };
    const Fonts& fontsFor(const QFont& base) const;
    struct DateCell {
        QString text;
        int width = 0;
    };
    const DateCell& dateCell(const QDateTime& date, const QFontMetrics& metrics) const;
    const QPixmap& paperclip(int side, const QColor& color, qreal ratio) const;

    bool showFrom_ = true;
    mutable std::optional<Fonts> fonts_;
    mutable QHash<qint64, DateCell> dates_; // by time, in the zone and locale below and the small font
    mutable QByteArray datesZone_;
    mutable QLocale datesLocale_;
    mutable QPixmap paperclip_;
    mutable int paperclipSide_ = 0;
    mutable QColor paperclipColor_;
};

} // namespace tavren

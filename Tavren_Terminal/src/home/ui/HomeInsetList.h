#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;

namespace tavren {

// The inset list of the inbox and chat tabs: sections one under the other, each a header over its rows on
// a rounded panel, scrolling as one.  The tabs fill it afresh from their sections; rows are the tab's.
class HomeInsetList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int margin = 16;
    static constexpr int cornerRadius = 10;

    explicit HomeInsetList(QWidget* parent = nullptr);

    // Removes every section and its rows.
    void clear();
    // A section headed `header`; it takes the rows over.
    void addSection(const QString& header, const QList<QWidget*>& rows);

    QStringList headers() const;
    // The rows of the section at `index`, in order.
    QList<QWidget*> rowsOf(qsizetype index) const;

private:
    struct Section {
        QLabel* header = nullptr;
        QWidget* panel = nullptr;
        QList<QWidget*> rows;
    };

    QWidget* content_;
    QVBoxLayout* column_;
    QList<Section> sections_;
};

} // namespace tavren

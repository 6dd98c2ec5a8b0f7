#pragma once

#include <QString>
#include <QWidget>

namespace tavren {

// The note shown where a list has nothing to show: a symbol, a bold title and a secondary description,
// centred in the space given.
class EmptyNote : public QWidget {
    Q_OBJECT

public:
    EmptyNote(QString title, QString systemImage, QString description, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    static constexpr int symbolSide = 40;
    static constexpr int spacing = 10;
    static constexpr int padding = 40;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString systemImage_;
    QString description_;
};

} // namespace tavren

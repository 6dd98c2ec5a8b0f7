#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

namespace tavren {

// A drawn push button with corners of a fixed radius: prominent (filled with its tint, label in its label
// colour) or bordered (the tint's wash and edge, label in the tint).  The board page's "Open Terminal", the
// game cards' buttons and a move row's "Play" are these.
class RoundedButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { prominent, bordered };

    RoundedButton(QString title, Look look, qreal radius, QWidget* parent = nullptr);

    Look look() const { return look_; }
    qreal radius() const { return radius_; }
    // None: the palette's accent (prominent) or text colour (bordered).
    void setTint(const std::optional<QColor>& tint);
    QColor tint() const;
    // None: white on a prominent button, the tint on a bordered one.
    void setLabelColor(const std::optional<QColor>& color);
    QColor labelColor() const;
    void setSymbol(const QString& symbol);
    void setMinimumButtonHeight(int height);
    void setHorizontalPadding(int padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    qreal radius_;
    std::optional<QColor> tint_;
    std::optional<QColor> labelColor_;
    QString symbol_;
    int minimumHeight_ = 34;
    int padding_ = 12;
};

} // namespace tavren

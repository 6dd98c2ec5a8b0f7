#pragma once

#include "platform/ui/NamedColor.h"
#include "platform/ui/TextStyle.h"

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace tavren {

// One section of the settings form: a titled group of rows with an optional footer under it.
class SettingsSectionBox : public QWidget {
    Q_OBJECT

public:
    SettingsSectionBox(const QString& header, const QString& footer, QWidget* parent = nullptr);

    QGroupBox* group() const { return group_; }
    QVBoxLayout* rows() const { return rows_; }
    QLabel* footer() const { return footer_; }

    // A label in a text style and a named colour, for rows and footers.
    static QLabel* styledLabel(const QString& text, TextStyle style, NamedColor colour, QWidget* parent);
    // The system's fixed-width face at the size of a text style.
    static QFont monospaced(TextStyle style, const QFont& base);
    // A row of a title on the left and a control or value on the right.
    static QWidget* valueRow(const QString& title, QWidget* value, QWidget* parent);

private:
    QGroupBox* group_;
    QVBoxLayout* rows_;
    QLabel* footer_ = nullptr;
};

} // namespace tavren

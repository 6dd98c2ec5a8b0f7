#pragma once

#include "platform/ui/NamedColor.h"
#include "platform/ui/TextStyle.h"

#include <QString>

#include <optional>

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace tavren::MailSheetParts {

// A thin line across the sheet.
QFrame* divider(QWidget* parent);
// A label of one text style, optionally in a named colour.
QLabel* styledLabel(
    const QString& text, TextStyle style, QWidget* parent, std::optional<NamedColor> color = std::nullopt);
// A button that answers Return only where the sheet says so: Qt's dialogs would otherwise press whichever
// button has the focus.
QPushButton* sheetButton(const QString& text, QWidget* parent);

// The top row of a sheet: its bold title on the left, Cancel on the right.  The sheet connects Cancel.
struct SheetHeader {
    QWidget* widget = nullptr;
    QLabel* title = nullptr;
    QPushButton* cancel = nullptr;
};
SheetHeader sheetHeader(const QString& title, QWidget* parent);

// A titled group of labelled rows with an optional footer sentence below it, as in a grouped form.
struct FormSection {
    QWidget* widget = nullptr; // title, box and footer
    QFrame* box = nullptr;
    QFormLayout* rows = nullptr;
    QLabel* footer = nullptr; // hidden until given a text
};
FormSection formSection(const QString& title, QWidget* parent);

} // namespace tavren::MailSheetParts

#pragma once

#include <QScrollArea>

#include <array>

namespace tavren {

// The community guidelines as the user reads them once: an introduction, four rules each with its symbol in
// the accent colour, and a note on blocking and reporting.  Scrolls when the sheet is short.
class CommunityGuidelinesView : public QScrollArea {
    Q_OBJECT

public:
    struct Rule {
        const char* symbol;
        const char* text;
    };

    static const char* introduction();
    static const std::array<Rule, 4>& rules();
    static const char* note();

    explicit CommunityGuidelinesView(QWidget* parent = nullptr);
};

} // namespace tavren

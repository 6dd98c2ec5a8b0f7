#pragma once

#include "mail/EmailRawSource.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStackedLayout;

namespace tavren {

// The raw view of a message: its source or headers as selectable monospaced text at the mail text size, a
// loading indicator, or the sentence that there is none.
class EmailRawSourceView : public QWidget {
    Q_OBJECT

public:
    explicit EmailRawSourceView(QWidget* parent = nullptr);

    void show(const EmailRawSource& content, double fontSize);
    const EmailRawSource& content() const { return content_; }
    // The text the user reads, whichever case is shown.
    QString shownText() const;

private:
    QStackedLayout* stack_;
    QPlainTextEdit* text_;
    QWidget* loading_;
    QLabel* unavailable_;
    EmailRawSource content_;
    double fontSize_ = 0;
};

} // namespace tavren

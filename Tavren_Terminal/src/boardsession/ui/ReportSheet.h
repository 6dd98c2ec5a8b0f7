#pragma once

#include "boardsession/ReportTarget.h"

#include <QDialog>
#include <QList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace tavren {

// The report form for one target: why, an optional note for the sysop and, where the writer can be blocked,
// whether to block them too.  It only collects the decision: Send hands it to `onSend` once and closes the
// sheet, Cancel closes it without a call.  Every sheet starts from "harassment", no note and the toggle on.
class ReportSheet : public QDialog {
    Q_OBJECT

public:
    using OnSend = std::function<void(const QString& reason, const QString& note, bool alsoBlock)>;

    struct Reason {
        QString value; // as the board receives it
        QString label;
    };

    static constexpr QSize minimumSheetSize { 420, 480 };
    static constexpr int excerptLineLimit = 4;
    static constexpr int noteMinimumLines = 2;
    static constexpr int noteMaximumLines = 4;

    // In the order the form lists them.
    static const QList<Reason>& reasons();
    // At most `excerptLineLimit` lines of `text`, ending with an ellipsis when lines were cut.
    static QString excerptShown(const QString& text);

    ReportSheet(ReportTarget target, OnSend onSend, QWidget* parent = nullptr);

    const ReportTarget& target() const { return target_; }
    QString reason() const;
    void setReason(const QString& value);
    QPlainTextEdit* noteField() const { return note_; }
    // Null when the writer can't be blocked.
    QCheckBox* alsoBlockToggle() const { return alsoBlock_; }
    QLabel* excerptLabel() const { return excerpt_; }

    // What Send does.
    void send();

private:
    void fitNoteHeight();

    ReportTarget target_;
    OnSend onSend_;
    QButtonGroup* reasons_;
    QPlainTextEdit* note_;
    QCheckBox* alsoBlock_ = nullptr;
    QLabel* excerpt_;
    bool sent_ = false;
};

} // namespace tavren

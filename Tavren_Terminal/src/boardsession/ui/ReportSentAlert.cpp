/*
 * A window-modal message box with fixed wording that confirms a report and offers a single OK
 * button.
 */
#include "boardsession/ui/ReportSentAlert.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString ReportSentAlert::title()
{
    return u"Report Sent"_s;
}

QString ReportSentAlert::message()
{
    return u"Thanks. The sysop has been told and will look at it."_s;
}

ReportSentAlert::ReportSentAlert(QWidget* parent)
    : QMessageBox(parent)
{
    setWindowModality(Qt::WindowModal);
    setIcon(QMessageBox::Information);
    setWindowTitle(title());
    // macOS ignores a message box's window title, so the text carries the heading too.
    setText(title());
    setInformativeText(message());
    setStandardButtons(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
}

} // namespace tavren

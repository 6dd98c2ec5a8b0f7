#pragma once

#include "mail/MailFolder.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// The fields of the advanced search form, as the user left them.
struct AdvancedSearchForm {
    QString keywords;
    QString from;
    QString to;
    QString subject;
    QString folder; // empty: all folders
    bool hasAttachment = false;
    // The dates the user chose; none while a picker was never touched.
    std::optional<QDateTime> afterDate;
    std::optional<QDateTime> beforeDate;
    bool useAfterDate = false;
    bool useBeforeDate = false;
};

// One entry of the form's folder menu; a separator has neither title nor value.
struct AdvancedSearchFolderChoice {
    QString title;
    QString value;
    bool isSeparator = false;
    friend bool operator==(const AdvancedSearchFolderChoice&, const AdvancedSearchFolderChoice&) = default;
};

namespace AdvancedSearch {

inline constexpr const char* tipTitle = "Tip: You can also type operators directly in the search bar:";

// The board's search syntax for the form: keywords, from:, to:, subject:, in:, has:attachment, after:,
// before:, one space apart; empty when nothing is asked for.  A date toggle that is on over a picker the
// user never touched counts the day the picker shows, `shownDate`, so the search has the filter the form
// shows.
QString buildQuery(const AdvancedSearchForm& form, const QDateTime& shownDate);

// "yyyy-MM-dd" of the local calendar day of `when`.
QString dayText(const QDateTime& when);

// "All Folders", a separator, Inbox, Sent and Trash, then (after another separator) the custom folders by
// their own names, in the session's order.
QList<AdvancedSearchFolderChoice> folderChoices(const QList<MailFolder>& customFolders);

// The operators as one would type them, two spaces apart, ending with a quoted phrase.
QString tipExample();

} // namespace AdvancedSearch

} // namespace tavren

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// A custom folder of a board's mailbox; identified by its name.
struct MailFolder {
    QString name;
    qint64 count = 0;

    // None without a "name" text; "count" is 0 when missing or not a whole number.
    static std::optional<MailFolder> fromJson(const QJsonObject& json);

    friend bool operator==(const MailFolder&, const MailFolder&) = default;
};

// Ascending by name, ignoring letter case, in the user's locale; folders whose names compare equal keep
// their order.
void sortFoldersByName(QList<MailFolder>& folders);

} // namespace tavren

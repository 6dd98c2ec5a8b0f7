#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

class Defaults;

// Where the share program last posted: the board's id and "#" + room or "@" + user name.  Kept under
// "share.last" of the suite shared with the application, as the JSON {"boardID", "target"}.
struct ShareTarget {
    static constexpr const char* storageKey = "share.last";

    QUuid boardID;
    QString target;

    friend bool operator==(const ShareTarget&, const ShareTarget&) = default;

    QByteArray encode() const;
    // Nothing unless the bytes are one object with a UUID text "boardID" and a string "target".
    static std::optional<ShareTarget> decode(const QByteArray& bytes);

    static std::optional<ShareTarget> load();
    static std::optional<ShareTarget> load(Defaults& suite);
    // Stores the target, or removes the key when given none.
    static void save(const std::optional<ShareTarget>& target);
    static void save(const std::optional<ShareTarget>& target, Defaults& suite);
};

} // namespace tavren

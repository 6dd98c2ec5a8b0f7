#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace tavren {

// A forums session that can be aimed at a thread: now when connected, else once connected with its forum tree
// (the last pair asked for wins), without jumping to its first forum meanwhile.
class ForumsThreadOpener {
public:
    virtual ~ForumsThreadOpener() = default;
    virtual void open(const QString& forum, const QString& thread) = 0;
    // The (forum, thread) still to open once connected.
    virtual std::optional<std::pair<QString, QString>> threadToOpen() const = 0;
};

} // namespace tavren

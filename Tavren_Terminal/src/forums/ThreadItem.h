#pragma once

#include "forums/ForumModel.h"

#include <QList>

#include <vector>

namespace tavren {

// One row of the thread reader: a message of the open thread and how deep it answers the root.
struct ThreadItem {
    qsizetype position = 0; // in the message list the rows were made from
    int depth = 0; // 0 for the root; not capped (the indentation is)
    bool operator==(const ThreadItem&) const = default;
};

// The thread in reading order: the root (the first message without a parent, else the first message),
// then each reply under its parent, siblings by their ids read as numbers (stable; a non-number is 0).  A
// reply whose parent is missing goes under the root.  Each list position is visited at most once, so
// duplicate ids and cycles among parents can neither loop nor recurse: what the root cannot reach is left
// out.
std::vector<ThreadItem> threadItems(const QList<ForumMessage>& messages);

} // namespace tavren

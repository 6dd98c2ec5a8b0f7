#include "forums/ThreadItem.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace tavren {

namespace {

qsizetype rootPosition(const QList<ForumMessage>& messages)
{
    const auto root = std::find_if(
        messages.begin(), messages.end(), [](const ForumMessage& message) { return !message.parentId; });
    return root == messages.end() ? 0 : qsizetype(root - messages.begin());
}

// Children of every position, each list in list order, stored one after another (`begin[p]` to
// `begin[p + 1]` in `children`).
struct ChildLists {
    std::vector<qsizetype> begin;
    std::vector<qsizetype> children;
};

ChildLists childLists(const QList<ForumMessage>& messages, qsizetype root)
{
    const qsizetype count = messages.size();
    QHash<QString, qsizetype> firstWithId;
    firstWithId.reserve(count);
    // Backwards, so that the first message of an id is the one kept.
    for (qsizetype p = count - 1; p >= 0; --p)
        firstWithId.insert(messages[p].id, p);

    const QString& rootId = messages[root].id;
    std::vector<qsizetype> parentOf(std::size_t(count), -1);
    for (qsizetype p = 0; p < count; ++p) {
        if (p == root || messages[p].id == rootId)
            continue;
        const std::optional<QString>& parent = messages[p].parentId;
        const auto found = parent ? firstWithId.constFind(*parent) : firstWithId.constEnd();
        parentOf[std::size_t(p)] = found == firstWithId.constEnd() ? root : found.value();
    }

    ChildLists lists;
    lists.begin.assign(std::size_t(count) + 1, 0);
    for (qsizetype parent : parentOf)
        if (parent >= 0)
            ++lists.begin[std::size_t(parent) + 1];
    std::partial_sum(lists.begin.begin(), lists.begin.end(), lists.begin.begin());
    lists.children.resize(std::size_t(lists.begin.back()));
    std::vector<qsizetype> fill(lists.begin.begin(), lists.begin.end() - 1);
    for (qsizetype p = 0; p < count; ++p)
        if (const qsizetype parent = parentOf[std::size_t(p)]; parent >= 0)
            lists.children[std::size_t(fill[std::size_t(parent)]++)] = p;
    return lists;
}

void sortSiblings(ChildLists& lists, const std::vector<qint64>& keys)
{
    const auto byKey
        = [&keys](qsizetype a, qsizetype b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; };
    for (std::size_t p = 0; p + 1 < lists.begin.size(); ++p) {
        const auto first = lists.children.begin() + lists.begin[p];
        const auto last = lists.children.begin() + lists.begin[p + 1];
        if (last - first > 1 && !std::is_sorted(first, last, byKey))
            std::stable_sort(first, last, byKey);
    }
}

} // namespace

std::vector<ThreadItem> threadItems(const QList<ForumMessage>& messages)
{
    std::vector<ThreadItem> items;
    if (messages.isEmpty())
        return items;
    const qsizetype root = rootPosition(messages);
    ChildLists lists = childLists(messages, root);
    std::vector<qint64> keys;
    keys.reserve(std::size_t(messages.size()));
    for (const ForumMessage& message : messages)
        keys.push_back(forumIdNumber(message.id));
    sortSiblings(lists, keys);

    items.reserve(std::size_t(messages.size()));
    std::vector<bool> visited(std::size_t(messages.size()), false);
    std::vector<ThreadItem> stack { { root, 0 } };
    while (!stack.empty()) {
        const ThreadItem item = stack.back();
        stack.pop_back();
        if (visited[std::size_t(item.position)])
            continue;
        visited[std::size_t(item.position)] = true;
        items.push_back(item);
        const std::size_t p = std::size_t(item.position);
        for (qsizetype c = lists.begin[p + 1]; c > lists.begin[p]; --c)
            stack.push_back({ lists.children[std::size_t(c - 1)], item.depth + 1 });
    }
    return items;
}

} // namespace tavren

#include "forums/ThreadItem.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace tavren {

namespace {

qsizetype rootPosition(const QList<ForumMessage>& messages)
{
    const auto root = std::find_if(
        messages.begin(), messages.end(), [](const ForumMessage& message) { return !message.parentId; });
    return root == messages.end() ? 0 : qsizetype(root - messages.begin());
}

// The value of an id written exactly as its number is ("12", "-3", "0"; not "012", "+1" or "-0").  Two
// such ids are the same text exactly when their numbers are the same, so they can be matched as numbers
// without reading their text again.
std::optional<qint64> canonicalNumber(QStringView id)
{
    const bool negative = !id.isEmpty() && id.front() == u'-';
    const QStringView digits = negative ? id.sliced(1) : id;
    if (digits.isEmpty() || digits.size() > 19 || (digits.front() == u'0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    const quint64 largest = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (value > largest)
        return std::nullopt;
    return negative ? qint64(0 - value) : qint64(value);
}

// The first position of each id: numeric ids in an open-addressed table of numbers, the others by text.
// Threads of tens of thousands of messages hold their texts all over the heap; reading each id once and
// matching numbers keeps the walk from waiting on memory.
class IdIndex {
public:
    explicit IdIndex(qsizetype count)
        : mask_(std::bit_ceil(std::size_t(count) * 2 + 2) - 1)
        , slots_(mask_ + 1, Slot { 0, -1 })
    {
    }

    void insert(const std::optional<qint64>& number, const QString& id, qsizetype position)
    {
        if (!number) {
            texts_.insert(id, position); // backwards insertion leaves the first position
            return;
        }
        Slot& slot = slots_[find(*number)];
        if (slot.position < 0 || position < slot.position)
            slot = { *number, position };
    }

    qsizetype position(const std::optional<qint64>& number, const QString& id) const
    {
        if (!number)
            return texts_.value(id, -1);
        return slots_[find(*number)].position;
    }

private:
    struct Slot {
        qint64 number;
        qsizetype position; // -1: empty
    };

    std::size_t find(qint64 number) const
    {
        std::size_t at = std::size_t((quint64(number) * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
        while (slots_[at].position >= 0 && slots_[at].number != number)
            at = (at + 1) & mask_;
        return at;
    }

    std::size_t mask_;
    std::vector<Slot> slots_;
    QHash<QString, qsizetype> texts_;
};

struct IdFacts {
    std::vector<std::optional<qint64>> numbers; // canonical numbers, none for other ids
    std::vector<qint64> sortKeys; // the id read as a number, 0 when it does not read as one
};

IdFacts idFacts(const QList<ForumMessage>& messages)
{
    IdFacts facts;
    facts.numbers.reserve(std::size_t(messages.size()));
    facts.sortKeys.reserve(std::size_t(messages.size()));
    for (const ForumMessage& message : messages) {
        const std::optional<qint64> number = canonicalNumber(message.id);
        facts.numbers.push_back(number);
        facts.sortKeys.push_back(number ? *number : forumIdNumber(message.id));
    }
    return facts;
}

// Children of every position, each list in list order, stored one after another (`begin[p]` to
// `begin[p + 1]` in `children`).
struct ChildLists {
    std::vector<qsizetype> begin;
    std::vector<qsizetype> children;
};

ChildLists childLists(const QList<ForumMessage>& messages, const IdFacts& facts, qsizetype root)
{
    const qsizetype count = messages.size();
    IdIndex index(count);
    // Backwards, so that the first message of an id is the one kept.
    for (qsizetype p = count - 1; p >= 0; --p)
        index.insert(facts.numbers[std::size_t(p)], messages[p].id, p);

    const std::optional<qint64>& rootNumber = facts.numbers[std::size_t(root)];
    const QString& rootId = messages[root].id;
    const auto hasRootId = [&](qsizetype p) {
        const std::optional<qint64>& number = facts.numbers[std::size_t(p)];
        if (number.has_value() != rootNumber.has_value())
            return false;
        return number ? *number == *rootNumber : messages[p].id == rootId;
    };
    std::vector<qsizetype> parentOf(std::size_t(count), -1);
    for (qsizetype p = 0; p < count; ++p) {
        if (p == root || hasRootId(p))
            continue;
        qsizetype parent = -1;
        if (const std::optional<QString>& parentId = messages[p].parentId)
            parent = index.position(canonicalNumber(*parentId), *parentId);
        parentOf[std::size_t(p)] = parent < 0 ? root : parent;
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
    const IdFacts facts = idFacts(messages);
    ChildLists lists = childLists(messages, facts, root);
    sortSiblings(lists, facts.sortKeys);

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

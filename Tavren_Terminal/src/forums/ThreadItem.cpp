#include "forums/ThreadItem.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace tavren {

namespace {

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

// The first position of each id.  Numeric ids go in a table of numbers: a plain array over their range
// when they lie close together (the usual case: a board counts its messages), else an open-addressed
// hash; other ids by text.  Built from the numbers already read, so no message is touched again, and
// small enough to stay in the cache for threads of tens of thousands of messages.
class IdIndex {
public:
    IdIndex(const std::vector<std::optional<qint64>>& numbers, const QList<ForumMessage>& messages)
    {
        const qsizetype count = messages.size();
        std::optional<qint64> lowest;
        std::optional<qint64> highest;
        for (const std::optional<qint64>& number : numbers) {
            if (!number)
                continue;
            lowest = std::min(lowest.value_or(*number), *number);
            highest = std::max(highest.value_or(*number), *number);
        }
        const bool dense = lowest && count < std::numeric_limits<qint32>::max()
            && quint64(*highest) - quint64(*lowest) < quint64(count) * 4 + 64;
        if (dense) {
            base_ = *lowest;
            dense_.assign(std::size_t(quint64(*highest) - quint64(*lowest)) + 1, -1);
        } else {
            mask_ = std::bit_ceil(std::size_t(count) * 2 + 2) - 1;
            slots_.assign(mask_ + 1, Slot { 0, -1 });
        }
        for (qsizetype p = 0; p < count; ++p) {
            const std::optional<qint64>& number = numbers[std::size_t(p)];
            if (!number) {
                if (!texts_.contains(messages[p].id))
                    texts_.insert(messages[p].id, p);
            } else if (dense) {
                qint32& slot = dense_[std::size_t(quint64(*number) - quint64(base_))];
                if (slot < 0)
                    slot = qint32(p);
            } else if (Slot& slot = slots_[find(*number)]; slot.position < 0) {
                slot = { *number, p };
            }
        }
    }

    qsizetype position(const QString& id) const { return texts_.value(id, -1); }
    qsizetype position(qint64 number) const
    {
        if (slots_.empty()) {
            const quint64 offset = quint64(number) - quint64(base_);
            return offset < dense_.size() ? dense_[std::size_t(offset)] : -1;
        }
        return slots_[find(number)].position;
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

    qint64 base_ = 0;
    std::vector<qint32> dense_;
    std::size_t mask_ = 0;
    std::vector<Slot> slots_;
    QHash<QString, qsizetype> texts_;
};

// What the walk needs of each message, read in one pass over the list: each message's fields and id texts
// are touched once, everything after works on these compact arrays.
struct ThreadKeys {
    qsizetype root = -1; // the first message without a parent, else 0
    std::vector<std::optional<qint64>> ids; // canonical numbers, none for other ids
    std::vector<qint64> sortKeys; // the id read as a number, 0 when it does not read as one
    std::vector<qint32> parents; // position of the parent, -1: none or not in the thread
};

ThreadKeys threadKeys(const QList<ForumMessage>& messages)
{
    const qsizetype count = messages.size();
    ThreadKeys keys;
    keys.ids.reserve(std::size_t(count));
    keys.sortKeys.reserve(std::size_t(count));
    // Parents named by a number, or by another text (kept for after the index is complete).
    std::vector<std::optional<qint64>> parentNumbers(static_cast<std::size_t>(count));
    std::vector<std::pair<qsizetype, const QString*>> parentTexts;
    for (qsizetype p = 0; p < count; ++p) {
        const ForumMessage& message = messages[p];
        const std::optional<qint64> number = canonicalNumber(message.id);
        keys.ids.push_back(number);
        keys.sortKeys.push_back(number ? *number : forumIdNumber(message.id));
        if (!message.parentId) {
            if (keys.root < 0)
                keys.root = p;
            continue;
        }
        if (const std::optional<qint64> parent = canonicalNumber(*message.parentId))
            parentNumbers[std::size_t(p)] = parent;
        else
            parentTexts.emplace_back(p, &*message.parentId);
    }
    if (keys.root < 0)
        keys.root = 0;
    const IdIndex index(keys.ids, messages);
    keys.parents.assign(std::size_t(count), -1);
    for (qsizetype p = 0; p < count; ++p)
        if (const std::optional<qint64>& parent = parentNumbers[std::size_t(p)])
            keys.parents[std::size_t(p)] = qint32(index.position(*parent));
    for (const auto& [p, parent] : parentTexts)
        keys.parents[std::size_t(p)] = qint32(index.position(*parent));
    return keys;
}

// Children of every position, each list in list order, stored one after another (`begin[p]` to
// `begin[p + 1]` in `children`).  Positions in 32 bits: the walk jumps about these arrays, and at half the
// size they stay in the cache twice as long.
struct ChildLists {
    std::vector<qint32> begin;
    std::vector<qint32> children;
};

ChildLists childLists(const QList<ForumMessage>& messages, const ThreadKeys& keys)
{
    const qsizetype count = messages.size();
    const qsizetype root = keys.root;
    const std::optional<qint64>& rootNumber = keys.ids[std::size_t(root)];
    const auto hasRootId = [&](qsizetype p) {
        const std::optional<qint64>& number = keys.ids[std::size_t(p)];
        if (number.has_value() != rootNumber.has_value())
            return false;
        return number ? *number == *rootNumber : messages[p].id == messages[root].id;
    };
    // Every message but the root (and its namesakes) goes under its parent, or under the root.
    std::vector<qint32> parentOf(std::size_t(count), -1);
    for (qsizetype p = 0; p < count; ++p) {
        if (p == root || hasRootId(p))
            continue;
        const qint32 parent = keys.parents[std::size_t(p)];
        parentOf[std::size_t(p)] = parent < 0 ? qint32(root) : parent;
    }

    ChildLists lists;
    lists.begin.assign(std::size_t(count) + 1, 0);
    for (qint32 parent : parentOf)
        if (parent >= 0)
            ++lists.begin[std::size_t(parent) + 1];
    std::partial_sum(lists.begin.begin(), lists.begin.end(), lists.begin.begin());
    lists.children.resize(std::size_t(lists.begin.back()));
    std::vector<qint32> fill(lists.begin.begin(), lists.begin.end() - 1);
    for (qsizetype p = 0; p < count; ++p)
        if (const qint32 parent = parentOf[std::size_t(p)]; parent >= 0)
            lists.children[std::size_t(fill[std::size_t(parent)]++)] = qint32(p);
    return lists;
}

void sortSiblings(ChildLists& lists, const std::vector<qint64>& keys)
{
    const auto byKey = [&keys](qint32 a, qint32 b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; };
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
    const ThreadKeys keys = threadKeys(messages);
    const qsizetype root = keys.root;
    ChildLists lists = childLists(messages, keys);
    sortSiblings(lists, keys.sortKeys);

    // Every position but the root is in exactly one list, so the walk from the root meets each at most
    // once: what a cycle or a second root holds is never reached, and nothing needs marking.
    items.reserve(std::size_t(messages.size()));
    struct Step {
        qint32 position;
        int depth;
    };
    std::vector<Step> stack { { qint32(root), 0 } };
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        items.push_back({ step.position, step.depth });
        const std::size_t p = std::size_t(step.position);
        for (qint32 c = lists.begin[p + 1]; c > lists.begin[p]; --c)
            stack.push_back({ lists.children[std::size_t(c - 1)], step.depth + 1 });
    }
    return items;
}

} // namespace tavren

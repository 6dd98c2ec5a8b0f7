#pragma once

#include <QString>

#include <deque>
#include <memory>

namespace tavren {

// The whole texts of message bodies too long to keep for display, within a byte budget: the oldest go
// first.  A message holds its whole text weakly, so a text that left the store reads as the shortened
// body again.  A board can send any number of long bodies; memory stays bounded.
class LongBodyStore {
public:
    static constexpr qsizetype defaultBudgetBytes = 32 * 1024 * 1024;

    explicit LongBodyStore(qsizetype budgetBytes = defaultBudgetBytes)
        : budgetBytes_(budgetBytes)
    {
    }

    // Keeps `text` (none when it alone is over the budget) and returns the handle a message holds.
    std::weak_ptr<const QString> keep(QString text);
    qsizetype bytes() const { return bytes_; }
    qsizetype size() const { return qsizetype(texts_.size()); }

private:
    static qsizetype bytesOf(const QString& text) { return text.size() * qsizetype(sizeof(QChar)); }

    qsizetype budgetBytes_;
    qsizetype bytes_ = 0;
    std::deque<std::shared_ptr<const QString>> texts_; // oldest first
};

} // namespace tavren

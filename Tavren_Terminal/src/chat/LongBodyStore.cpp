/*
 * Holds long texts in a queue bounded by bytes, dropping from the front until a new one fits.
 */
#include "chat/LongBodyStore.h"

namespace tavren {

std::weak_ptr<const QString> LongBodyStore::keep(QString text)
{
    const qsizetype size = bytesOf(text);
    if (size > budgetBytes_)
        return {};
    // With a budget of 100 and texts of 60 and 30 held, adding 20 drops the 60 and leaves 50.
    while (!texts_.empty() && bytes_ + size > budgetBytes_) {
        bytes_ -= bytesOf(*texts_.front());
        texts_.pop_front();
    }
    auto kept = std::make_shared<const QString>(std::move(text));
    bytes_ += size;
    texts_.push_back(kept);
    return kept;
}

} // namespace tavren

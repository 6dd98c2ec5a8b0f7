#pragma once

#include "TavrenANSI/screen/ANSIScreen.h"

#include <memory>
#include <vector>

namespace tavren {

// The screen's observers and the damage they are told about.  Held by shared pointer so that
// subscriptions and deferred work can outlive the screen and then do nothing.
struct ANSIScreen::Notifier {
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<const Observer> observer;
    };

    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    RowDamage damage;

    std::uint64_t add(Observer observer);
    void remove(std::uint64_t id);
    // Calls every observer subscribed when the announcement starts, then forgets the damage.
    void announce(const Change& change);
};

} // namespace tavren

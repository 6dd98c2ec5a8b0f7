/*
 * Tells observers what changed on the screen. subscribe adds an observer to the Notifier and
 * returns a Subscription that removes it when destroyed. publish announces a field at once or,
 * inside a batch, collects its bit until the outermost batch ends with a single announcement.
 * Subscriptions and deferred calls hold the Notifier weakly, so they do nothing once it is gone.
 */
#include "screen/ANSIScreenNotifier.h"

#include <algorithm>
#include <utility>

namespace tavren {

// Ids start at 1 and only grow, so appending keeps entries sorted, as announce needs, and 0 never
// names an observer.
std::uint64_t ANSIScreen::Notifier::add(Observer observer)
{
    std::uint64_t id = nextId++;
    entries.push_back(Entry { id, std::make_shared<const Observer>(std::move(observer)) });
    return id;
}

void ANSIScreen::Notifier::remove(std::uint64_t id)
{
    std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
}

void ANSIScreen::Notifier::announce(const Change& change)
{
    // Observers may subscribe or unsubscribe while they are called.  Entries stay sorted by id, so the
    // walk goes by id: those added during the announcement are not called, those removed are not
    // called after their removal, and each call holds its own observer alive.
    const std::uint64_t lastId = nextId - 1;
    std::uint64_t calledUpTo = 0;
    for (;;) {
        // Searched afresh each round, since a call may have changed entries. With ids 1, 2 and 3,
        // if 1 removes 2, the next found is 3.
        auto next = std::upper_bound(entries.begin(), entries.end(), calledUpTo,
            [](std::uint64_t id, const Entry& entry) { return id < entry.id; });
        if (next == entries.end() || next->id > lastId)
            break;
        calledUpTo = next->id;
        std::shared_ptr<const Observer> observer = next->observer;
        (*observer)(change);
    }
    damage.clear();
}

ANSIScreen::Subscription::Subscription(std::weak_ptr<Notifier> notifier, std::uint64_t id)
    : notifier_(std::move(notifier))
    , id_(id)
{
}

ANSIScreen::Subscription::Subscription(Subscription&& other) noexcept
    : notifier_(std::move(other.notifier_))
    , id_(std::exchange(other.id_, 0))
{
}

ANSIScreen::Subscription& ANSIScreen::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // The subscription held so far must be removed here, or its observer would stay with no
        // owner to remove it.
        reset();
        notifier_ = std::move(other.notifier_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ANSIScreen::Subscription::~Subscription()
{
    reset();
}

void ANSIScreen::Subscription::reset()
{
    if (auto notifier = notifier_.lock())
        notifier->remove(id_);
    notifier_.reset();
    id_ = 0;
}

ANSIScreen::Batch::Batch(ANSIScreen& screen)
    : screen_(screen)
{
    screen_.beginBatch();
}

ANSIScreen::Batch::~Batch()
{
    screen_.endBatch();
}

ANSIScreen::Subscription ANSIScreen::subscribe(Observer observer)
{
    return Subscription(notifier_, notifier_->add(std::move(observer)));
}

void ANSIScreen::publish(Field field)
{
    if (batchDepth_ > 0) {
        batchFields_ |= static_cast<std::uint32_t>(field);
        return;
    }
    notifier_->announce(Change { static_cast<std::uint32_t>(field) });
}

void ANSIScreen::beginBatch()
{
    ++batchDepth_;
}

void ANSIScreen::endBatch()
{
    if (--batchDepth_ > 0)
        return;
    // Contents are included even if nothing was published during the batch.
    Change change { batchFields_ | static_cast<std::uint32_t>(Field::contents) };
    // Emptied before the announcement, so that a batch opened by an observer does not repeat these
    // fields.
    batchFields_ = 0;
    notifier_->announce(change);
}

void ANSIScreen::announceChange()
{
    publish(Field::contents);
}

void ANSIScreen::setDeferredScheduler(DeferredScheduler scheduler)
{
    deferredScheduler_ = std::move(scheduler);
}

void ANSIScreen::requestDeferredAnnouncement()
{
    // Without a scheduler the request is dropped, not announced at once.
    if (!deferredScheduler_)
        return;
    deferredScheduler_([notifier = std::weak_ptr<Notifier>(notifier_)] {
        if (auto alive = notifier.lock())
            alive->announce(Change { static_cast<std::uint32_t>(Field::contents) });
    });
}

const RowDamage& ANSIScreen::damage() const
{
    return notifier_->damage;
}

} // namespace tavren

#pragma once

namespace tavren {

struct Favorite;

// What the favourites need of push registration: forgetting a deleted board.  The push registrar, which also
// drops the board's handle at the relay, implements it and is made the standard one when the application is
// put together; until then the standard one only clears the push store.
class PushForgetting {
public:
    virtual ~PushForgetting();

    // Deletes the board's push registration, if it has one.  Returns at once; reports nothing.
    virtual void forgetBoard(const Favorite& favorite) = 0;

    static PushForgetting& standard();
    // Main thread, before the first store is made; nullptr goes back to clearing the push store only.
    static void setStandard(PushForgetting* forgetting);
};

// Removes the board's record ("board-" + the favourite's id) from the push store in the keyring, and
// nothing more.
class PushStoreForgetting final : public PushForgetting {
public:
    static constexpr const char* pushStoreService = "com.tavren.push";
    static constexpr const char* boardAccountPrefix = "board-";

    void forgetBoard(const Favorite& favorite) override;
};

} // namespace tavren

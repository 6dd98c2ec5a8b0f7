/*
 * Drives the delegate that reorders favourites while one is dragged over the others. The drag's
 * state lives outside the delegates, in one id and one flag that they share: startDrag sets both,
 * dropEntered moves the dragged favourite in the store, and performDrop clears them. The tests
 * read the outcome back as a string of names, so "BCA" stands for a whole list.
 */
#include "FavoritesTestSupport.h"

#include "favorites/FavoriteDropDelegate.h"
#include "favorites/FavoritesStore.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <map>

namespace tavren {
namespace {

class FavoriteReordering : public testing::Test {
protected:
    // A store holding A, B, C, and one delegate per row sharing one drag.
    void SetUp() override
    {
        for (const char* name : { "A", "B", "C" }) {
            const Favorite favorite = test::telnetBoard(name, QString(name).toLower());
            ids_[name] = favorite.id;
            ASSERT_TRUE(store_.add(favorite));
        }
    }

    FavoriteDropDelegate row(const char* name)
    {
        // A new delegate is built per call, so whatever has to last from one dropEntered to the
        // next must sit in dragging_, reordering_ or the store.
        return FavoriteDropDelegate(ids_[name], dragging_, store_, &reordering_);
    }
    void startDrag(const char* name)
    {
        dragging_ = ids_[name];
        reordering_ = false;
    }

    static QString order(const FavoritesStore& store)
    {
        QString names;
        for (const Favorite& favorite : store.favorites())
            names += favorite.name;
        return names;
    }

    QTemporaryDir dir_;
    Defaults user_ { dir_.filePath("user.conf") };
    Defaults suite_ { dir_.filePath("suite.conf") };
    test::RecordingPushForgetting push_;
    // Declared after the settings and push_, whose addresses it holds, so it is built after them
    // and destroyed before them.
    FavoritesStore store_ { FavoritesStore::standardStorageKey, { &user_, &suite_, &push_ } };
    std::map<std::string, QUuid> ids_;
    std::optional<QUuid> dragging_;
    bool reordering_ = false;
};

TEST_F(FavoriteReordering, TheDraggedFavouriteTakesTheTargetsIndex)
{
    struct Case {
        const char* dragged;
        const char* target;
        const char* expected;
    };
    // The dragged row ends at the index the target had: A onto C leaves BC and goes in at index 2,
    // giving BCA.
    const Case cases[]
        = { { "A", "C", "BCA" }, { "C", "A", "CAB" }, { "A", "B", "BAC" }, { "B", "B", "ABC" } };
    for (const Case& c : cases) {
        // Undoes the previous case in the same store: CAB becomes ACB, then ABC.
        store_.move(order(store_).indexOf(u'A'), 0);
        store_.move(order(store_).indexOf(u'B'), 1);
        ASSERT_EQ(order(store_), "ABC");
        startDrag(c.dragged);
        row(c.target).dropEntered();
        EXPECT_EQ(order(store_), c.expected) << c.dragged << " onto " << c.target;
        EXPECT_EQ(reordering_, std::string(c.dragged) != c.target);
        // Saved at once: a restart mid-drag keeps the order reached.
        EXPECT_EQ(order(FavoritesStore(FavoritesStore::standardStorageKey, { &user_, &suite_, &push_ })),
            c.expected);
    }
}

TEST_F(FavoriteReordering, PassingBackAndForthOverANeighbourSwapsEachTimeAndTheDropEndsTheDrag)
{
    startDrag("A");
    row("B").dropEntered();
    EXPECT_EQ(order(store_), "BAC");
    // B now sits at index 0, so entering it again sends A back there.
    row("B").dropEntered();
    EXPECT_EQ(order(store_), "ABC");
    row("B").dropEntered();
    EXPECT_EQ(order(store_), "BAC");
    row("A").dropEntered(); // the dragged row itself
    EXPECT_EQ(order(store_), "BAC");

    EXPECT_TRUE(row("C").performDrop());
    EXPECT_FALSE(dragging_);
    EXPECT_FALSE(reordering_);
    row("C").dropEntered(); // no drag any more
    EXPECT_EQ(order(store_), "BAC");
}

TEST_F(FavoriteReordering, AFavouriteDeletedDuringTheDragMovesNothing)
{
    startDrag("A");
    // dragging_ still holds the id of A, which the store no longer knows, so entering C finds
    // nothing to move.
    store_.remove(*store_.favorite(ids_["A"]));
    row("C").dropEntered();
    EXPECT_EQ(order(store_), "BC");
}

} // namespace
} // namespace tavren

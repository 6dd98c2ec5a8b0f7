// The share sheet's decisions as plain functions, and the destination list model that filters per
// keystroke.
#include "shareui/ShareDestinationListModel.h"
#include "shareui/ShareSheetRules.h"

#include "ShareFrontFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavren {
namespace {

using Kind = ShareDestination::Kind;
using namespace ShareSheetRules;

// Leaving out the topic stores nullopt, while room("Games", "") stores an empty topic. The
// difference counts, because the chosen-row test below expects two rooms with one name but
// different topics to be unequal.
ShareDestination room(const QString& name, std::optional<QString> topic = std::nullopt)
{
    return { Kind::room, name, std::move(topic) };
}
ShareDestination person(const QString& name)
{
    return { Kind::person, name, std::nullopt };
}

// "Title: a, b | Title: c" for comparing in tables.
QString describe(const QList<Section>& sections)
{
    // No sections give an empty string, so an expected "" in the table means that no section came
    // back. A section without rows would still print its title and colon, and so fail the
    // comparison.
    QStringList parts;
    for (const Section& section : sections) {
        QStringList names;
        for (const ShareDestination& row : section.rows)
            names.append(row.name);
        parts.append(section.title + ": " + names.join(", "));
    }
    return parts.join(" | ");
}

TEST(ShareSheetRules, SectionsAndSearch)
{
    const QList<ShareDestination> rooms { room("lobby", "Say hello"), room("Games", "") };
    const QList<ShareDestination> recent { person("bob") };
    const QList<ShareDestination> people { person("carol"), person("Bobby") };
    struct Case {
        const char* what;
        QList<ShareDestination> rooms, recent, people;
        QString search;
        QString sections;
    };
    // The title of the people section depends on the conversations before the search is applied.
    // With the search "carol", bob is filtered out and Direct Messages disappears, yet carol comes
    // under "More People" because a conversation exists. Only with an empty conversation list is
    // the title "People", and then it shows without a search too.
    const Case cases[] = {
        { "no search, conversations: no people section", rooms, recent, people, "",
            "Rooms: lobby, Games | Direct Messages: bob" },
        { "no search, no conversations: People", rooms, {}, people, "",
            "Rooms: lobby, Games | People: carol, Bobby" },
        { "a search with conversations: More People", rooms, recent, people, "bob",
            "Direct Messages: bob | More People: Bobby" },
        { "letter case does not matter", rooms, recent, people, "GAMES", "Rooms: Games" },
        { "topics are not searched", rooms, recent, people, "hello", "" },
        { "the search is not trimmed", rooms, recent, people, " lobby", "" },
        { "nothing matches: no section at all", rooms, recent, people, "zzz", "" },
        { "the people test looks at all conversations", rooms, recent, people, "carol",
            "More People: carol" },
        { "no lists", {}, {}, {}, "", "" },
        { "a room and a person of one name", { room("sam") }, {}, { person("sam") }, "sam",
            "Rooms: sam | People: sam" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(sections(c.rooms, c.recent, c.people, c.search)), c.sections) << c.what;
}

TEST(ShareSheetRules, MainAreaPickerAndButtons)
{
    // Each call changes one argument from the call before, which pins the ranking: no boards wins
    // over loading, loading over an error, and the destinations show only when none of these
    // holds.
    EXPECT_EQ(mainArea(false, true, true), MainArea::noBoards);
    EXPECT_EQ(mainArea(true, true, true), MainArea::loading);
    EXPECT_EQ(mainArea(true, false, true), MainArea::loadError);
    EXPECT_EQ(mainArea(true, false, false), MainArea::destinations);

    // The picker needs at least two boards and a true second argument; neither is enough alone.
    EXPECT_FALSE(showsBoardPicker(1, true));
    EXPECT_TRUE(showsBoardPicker(2, true));
    EXPECT_FALSE(showsBoardPicker(2, false));

    struct Case {
        bool posting, canPost, progress, enabled;
    };
    // All four combinations: progress follows posting alone, and the button is enabled only with
    // canPost and no post running. The last row matters most, since there canPost is true and the
    // button must still be off.
    const Case cases[] = { { false, false, false, false }, { false, true, false, true },
        { true, false, true, false }, { true, true, true, false } };
    for (const Case& c : cases) {
        const Buttons b = buttons(c.posting, c.canPost);
        EXPECT_EQ(b.showsProgress, c.progress);
        EXPECT_EQ(b.postEnabled, c.enabled);
    }
}

// The rows as "#Header" and names, for comparing.
QStringList rowsOf(const ShareDestinationListModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString text = model.data(model.index(row)).toString();
        rows.append(model.isHeader(row) ? "#" + text : text);
    }
    return rows;
}

TEST(ShareDestinationListModel, OneListWithSectionRowsFilteredPerKeystroke)
{
    ShareDestinationListModel model;
    // Rows count the headers: 0 is "Rooms", 1 lobby, 2 bobs room, 3 "Direct Messages", 4 bob.
    // Carol and bobby stay out until there is a search, because a conversation exists.
    model.setLists(
        { room("lobby", "hi"), room("bobs room") }, { person("bob") }, { person("carol"), person("bobby") });
    EXPECT_EQ(rowsOf(model), (QStringList { "#Rooms", "lobby", "bobs room", "#Direct Messages", "bob" }));
    EXPECT_EQ(model.data(model.index(1), ShareDestinationListModel::detailRole), "hi");
    // A header row has no destination and no item flags, so it can be neither selected nor
    // enabled.
    EXPECT_FALSE(model.destination(0));
    EXPECT_EQ(model.destination(4), person("bob"));
    EXPECT_EQ(model.flags(model.index(0)), Qt::NoItemFlags);

    // The spy is attached after setLists, so only resets caused by searches are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setSearch("b");
    EXPECT_EQ(rowsOf(model),
        (QStringList { "#Rooms", "lobby", "bobs room", "#Direct Messages", "bob", "#More People", "bobby" }));
    model.setSearch("bo");
    model.setSearch("bob");
    model.setSearch("bobb");
    EXPECT_EQ(rowsOf(model), (QStringList { "#More People", "bobby" }));
    model.setSearch("bobb"); // the same text filters nothing again
    // One reset each for "b", "bo", "bob" and "bobb"; the repeated "bobb" adds none.
    EXPECT_EQ(resets.count(), 4);
    // Clearing the search brings back all rows, so filtering must not shrink the lists that
    // setLists stored.
    model.setSearch("");
    EXPECT_EQ(rowsOf(model), (QStringList { "#Rooms", "lobby", "bobs room", "#Direct Messages", "bob" }));
}

TEST(ShareDestinationListModel, TheChosenRowIsTheEqualDestination)
{
    ShareDestinationListModel model;
    // With no conversations the rows are 0 "Rooms", 1 the room sam, 2 "People", 3 the person sam.
    // The equal names show that the kind takes part in the match.
    model.setLists({ room("sam", "topic") }, {}, { person("sam") });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setChosen(person("sam"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model.data(model.index(1), ShareDestinationListModel::isChosenRole).toBool());
    EXPECT_TRUE(model.data(model.index(3), ShareDestinationListModel::isChosenRole).toBool());
    model.setChosen(room("sam")); // the topic differs: not this room
    EXPECT_FALSE(model.data(model.index(1), ShareDestinationListModel::isChosenRole).toBool());
    // Choosing the room again also has to clear the mark on row 3, so at most one of the two is
    // marked.
    model.setChosen(room("sam", "topic"));
    EXPECT_TRUE(model.data(model.index(1), ShareDestinationListModel::isChosenRole).toBool());
    EXPECT_FALSE(model.data(model.index(3), ShareDestinationListModel::isChosenRole).toBool());
}

} // namespace
} // namespace tavren

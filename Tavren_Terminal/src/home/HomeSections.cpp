/*
 * Turns the lists behind the inbox and chat tabs into sections, with one row id per entry in the
 * entries' own order. Boards and recent mail supply their own id text, while for rooms and
 * conversations only the list's size is used.
 */
#include "home/HomeSections.h"

namespace tavren::home {

namespace {

QStringList sectionBoardRowIDs(const QList<Favorite>& boards)
{
    QStringList ids;
    for (const Favorite& favorite : boards)
        ids.append(Favorite::idText(favorite.id));
    return ids;
}

QStringList sectionPositionIDs(qsizetype count)
{
    // Three entries give "0", "1" and "2", so an id belongs to the place and not to the entry:
    // after a reorder, "0" names whichever entry is now first.
    QStringList ids;
    for (qsizetype position = 0; position < count; ++position)
        ids.append(QString::number(position));
    return ids;
}

} // namespace

QList<HomeSection> inboxSections(const QList<RecentMail>& recent, const QList<Favorite>& boards)
{
    QList<HomeSection> sections;
    if (!recent.isEmpty()) {
        QStringList ids;
        for (const RecentMail& entry : recent)
            ids.append(entry.id());
        sections.append({ HomeSection::Kind::recent, recentHeader(), ids });
    }
    // Added outside the test above, so without boards it is a header over no rows.
    sections.append(
        { HomeSection::Kind::mailboxes, mailboxesHeader(boards.size()), sectionBoardRowIDs(boards) });
    return sections;
}

QList<HomeSection> chatSections(
    const QList<RoomEntry>& rooms, const QList<DMEntry>& dms, const QList<Favorite>& boards)
{
    QList<HomeSection> sections;
    if (!rooms.isEmpty())
        sections.append({ HomeSection::Kind::rooms, roomsHeader(), sectionPositionIDs(rooms.size()) });
    if (!dms.isEmpty())
        sections.append({ HomeSection::Kind::messages, messagesHeader(), sectionPositionIDs(dms.size()) });
    sections.append(
        { HomeSection::Kind::boards, chatBoardsHeader(boards.size()), sectionBoardRowIDs(boards) });
    return sections;
}

} // namespace tavren::home

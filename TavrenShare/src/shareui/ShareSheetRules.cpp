/*
 * Answers what the sheet should display from plain arguments, with no widgets and no stored state.
 * sectionPlans() gives titles and order and matches() tests a single name; sections() combines the
 * two into copied rows.
 */
#include "shareui/ShareSheetRules.h"

#include <QCoreApplication>

namespace tavren::ShareSheetRules {

// The order of the tests is the priority: a missing board hides everything else, and a reload
// shows as loading even while an earlier error is still set.
MainArea mainArea(bool hasBoards, bool loading, bool hasLoadError)
{
    if (!hasBoards)
        return MainArea::noBoards;
    if (loading)
        return MainArea::loading;
    if (hasLoadError)
        return MainArea::loadError;
    return MainArea::destinations;
}

bool showsBoardPicker(qsizetype boardCount, bool hasBoard)
{
    return boardCount >= 2 && hasBoard;
}

Buttons buttons(bool posting, bool canPost)
{
    return { posting, !posting && canPost };
}

bool matches(const QString& name, const QString& search)
{
    return search.isEmpty() || name.contains(search, Qt::CaseInsensitive);
}

QList<SectionPlan> sectionPlans(bool hasRecent, const QString& search)
{
    QList<SectionPlan> plans {
        { QCoreApplication::translate("ShareView", "Rooms"), List::rooms },
        { QCoreApplication::translate("ShareView", "Direct Messages"), List::recent },
    };
    // With conversations and no search there are two sections; with conversations and a search,
    // "More People" is added as a third. Without conversations the third is there either way and
    // is called "People".
    if (!search.isEmpty() || !hasRecent) {
        plans.append({ hasRecent ? QCoreApplication::translate("ShareView", "More People")
                                 : QCoreApplication::translate("ShareView", "People"),
            List::people });
    }
    return plans;
}

QList<Section> sections(const QList<ShareDestination>& rooms, const QList<ShareDestination>& recent,
    const QList<ShareDestination>& people, const QString& search)
{
    QList<Section> out;
    for (const SectionPlan& plan : sectionPlans(!recent.isEmpty(), search)) {
        const QList<ShareDestination>& list
            = plan.list == List::rooms ? rooms : (plan.list == List::recent ? recent : people);
        Section section { plan.title, {} };
        for (const ShareDestination& destination : list) {
            if (matches(destination.name, search))
                section.rows.append(destination);
        }
        if (!section.rows.isEmpty())
            out.append(std::move(section));
    }
    return out;
}

} // namespace tavren::ShareSheetRules

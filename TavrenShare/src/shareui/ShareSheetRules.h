#pragma once

#include "share/ShareDestination.h"

#include <QList>
#include <QString>

namespace tavren {

// What the share sheet shows, decided from the model's state alone; the widgets only draw the answers.
namespace ShareSheetRules {

enum class MainArea { noBoards, loading, loadError, destinations };
MainArea mainArea(bool hasBoards, bool loading, bool hasLoadError);

// The "Board" picker is offered only when there is a choice to make.
bool showsBoardPicker(qsizetype boardCount, bool hasBoard);

struct Buttons {
    bool showsProgress = false; // the small progress indicator in place of "Post"
    bool postEnabled = false;
};
Buttons buttons(bool posting, bool canPost);

// The search: the name alone, case-insensitive, the search text exactly as typed.
bool matches(const QString& name, const QString& search);

enum class List { rooms, recent, people };
struct SectionPlan {
    QString title;
    List list;
};
// The sections in order, before filtering.  Without a search, the other people are listed only when there
// are no conversations; the test looks at all conversations, not the matching ones.
QList<SectionPlan> sectionPlans(bool hasRecent, const QString& search);

struct Section {
    QString title;
    QList<ShareDestination> rows;
};
// The sections with their matching rows; a section whose rows all filter out is gone.
QList<Section> sections(const QList<ShareDestination>& rooms, const QList<ShareDestination>& recent,
    const QList<ShareDestination>& people, const QString& search);

} // namespace ShareSheetRules

} // namespace tavren

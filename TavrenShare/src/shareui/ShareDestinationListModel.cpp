/*
 * Flattens three destination lists into one column of header and item rows. A row is a pair of
 * indices, resolved through sections_ to one of the member lists; refilter() rebuilds both
 * whenever the lists or the search change, while a new choice only asks for a repaint. Sections
 * point at the member lists, so changing a list without a refilter() would leave row indices that
 * no longer fit.
 */
#include "shareui/ShareDestinationListModel.h"

namespace tavren {

ShareDestinationListModel::ShareDestinationListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    refilter();
}

void ShareDestinationListModel::setLists(
    QList<ShareDestination> rooms, QList<ShareDestination> recent, QList<ShareDestination> people)
{
    // From here until refilter() is done the old rows index into new lists, so nothing may read
    // the model in between.
    rooms_ = std::move(rooms);
    recent_ = std::move(recent);
    people_ = std::move(people);
    refilter();
}

void ShareDestinationListModel::setSearch(const QString& search)
{
    // Returning early spares attached views a model reset, which makes them lay out again and lose
    // their current item.
    if (search == search_)
        return;
    search_ = search;
    refilter();
}

void ShareDestinationListModel::setChosen(const std::optional<ShareDestination>& chosen)
{
    if (chosen == chosen_)
        return;
    chosen_ = chosen;
    // The whole range is announced because neither the old nor the new chosen row is looked up.
    // With no rows there is no valid index to announce.
    if (!rows_.empty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), { isChosenRole });
}

void ShareDestinationListModel::refilter()
{
    beginResetModel();
    sections_.clear();
    rows_.clear();
    for (const ShareSheetRules::SectionPlan& plan :
        ShareSheetRules::sectionPlans(!recent_.isEmpty(), search_)) {
        const QList<ShareDestination>* list = plan.list == ShareSheetRules::List::rooms
            ? &rooms_
            : (plan.list == ShareSheetRules::List::recent ? &recent_ : &people_);
        // This is the place the section gets if it is kept. When Rooms has no match its header is
        // taken off again and nothing is added to sections_, so Direct Messages becomes section 0.
        const int section = int(sections_.size());
        const size_t header = rows_.size();
        rows_.push_back({ section, -1 });
        for (qsizetype i = 0; i < list->size(); ++i) {
            if (ShareSheetRules::matches(list->at(i).name, search_))
                rows_.push_back({ section, int(i) });
        }
        if (rows_.size() == header + 1)
            rows_.pop_back(); // a section without rows is gone, header and all
        else
            sections_.push_back({ plan.title, list });
    }
    endResetModel();
}

int ShareDestinationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

bool ShareDestinationListModel::isHeader(int row) const
{
    return row >= 0 && row < int(rows_.size()) && rows_[size_t(row)].item < 0;
}

std::optional<ShareDestination> ShareDestinationListModel::destination(int row) const
{
    // Out-of-range rows give none as well, including the -1 that an invalid index reports.
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].item < 0)
        return std::nullopt;
    return at(rows_[size_t(row)]);
}

QVariant ShareDestinationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[size_t(index.row())];
    if (row.item < 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return sections_[size_t(row.section)].title;
        case isHeaderRole:
            return true;
        default:
            return {};
        }
    }
    const ShareDestination& destination = at(row);
    switch (role) {
    case Qt::DisplayRole:
        return destination.name;
    case Qt::AccessibleTextRole:
        return destination.detail && !destination.detail->isEmpty()
            ? destination.name + QStringLiteral(", ") + *destination.detail
            : destination.name;
    case isHeaderRole:
        return false;
    case kindRole:
        return int(destination.kind);
    case detailRole:
        return destination.detail.value_or(QString());
    case isChosenRole:
        // With nothing chosen the empty optional differs from every destination, so no row is
        // marked.
        return chosen_ == destination;
    default:
        return {};
    }
}

Qt::ItemFlags ShareDestinationListModel::flags(const QModelIndex& index) const
{
    // Rows are enabled but not selectable: the choice is kept in chosen_, not in a view's
    // selection.
    if (!index.isValid() || isHeader(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

} // namespace tavren

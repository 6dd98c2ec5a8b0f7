#pragma once

#include "share/ShareDestination.h"
#include "shareui/ShareSheetRules.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tavren {

// The rooms, conversations and people of the share sheet as one list: a header row starts each section
// that has rows, and the rows below it are the destinations that match the search.  A keystroke filters
// the three lists again into row indices; nothing is copied or rebuilt as widgets.
class ShareDestinationListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        isHeaderRole = Qt::UserRole + 1,
        kindRole, // ShareDestination::Kind as int
        detailRole, // the topic, empty when none
        isChosenRole,
    };

    explicit ShareDestinationListModel(QObject* parent = nullptr);

    void setLists(
        QList<ShareDestination> rooms, QList<ShareDestination> recent, QList<ShareDestination> people);
    void setSearch(const QString& search);
    void setChosen(const std::optional<ShareDestination>& chosen);
    const QString& search() const { return search_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isHeader(int row) const;
    // The destination of a row; none for a header.
    std::optional<ShareDestination> destination(int row) const;

private:
    struct Row {
        int section; // index into sections_
        int item; // index into the section's list, -1 for the header
    };
    struct Section {
        QString title;
        const QList<ShareDestination>* list;
    };

    void refilter();
    const ShareDestination& at(const Row& row) const { return sections_[row.section].list->at(row.item); }

    QList<ShareDestination> rooms_;
    QList<ShareDestination> recent_;
    QList<ShareDestination> people_;
    QString search_;
    std::optional<ShareDestination> chosen_;
    std::vector<Section> sections_;
    std::vector<Row> rows_;
};

} // namespace tavren

#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QVBoxLayout;

namespace tavren {

// The people the user blocked on a board, each with an Unblock button.  The sheet never edits its list:
// Unblock only tells `onUnblock`, and a row goes when the caller passes the new list to `setNames`.
class BlockedPeopleSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize { 360, 320 };

    BlockedPeopleSheet(
        QStringList names, std::function<void(const QString& name)> onUnblock, QWidget* parent = nullptr);

    QStringList names() const { return names_; }
    void setNames(const QStringList& names);
    // The Unblock button of a name shown; null when the name isn't listed.
    class QPushButton* unblockButton(const QString& name) const;

private:
    void rebuild();

    QStringList names_;
    std::function<void(const QString&)> onUnblock_;
    QWidget* content_;
};

} // namespace tavren

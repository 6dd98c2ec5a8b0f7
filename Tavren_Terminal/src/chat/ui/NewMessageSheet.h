#pragma once

#include "chat/ChatModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLineEdit;
class QListView;

namespace tavren {

class ChatSession;
class NewMessagePeopleModel;

// The sheet that starts a direct message with anyone on the board: the board's directory, asked for each
// time the sheet appears, or the people present until it arrives; a search field narrows the list.
// Choosing a person hands the name to `onPick` and closes the sheet; Cancel closes it without a pick.  The
// list follows the session's directory, people and avatars while the sheet is open.
class NewMessageSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize { 320, 420 };
    static constexpr int avatarSide = 24;
    static constexpr int dotSide = 8;

    NewMessageSheet(
        ChatSession* session, std::function<void(const QString& name)> onPick, QWidget* parent = nullptr);

    QList<ChatUserPresence> shownPeople() const;
    QLineEdit* searchField() const { return search_; }
    QListView* peopleView() const { return view_; }
    // Where the row of a name shown sits in the view, for tests and keyboard use; empty when it isn't shown.
    QRect rowRect(const QString& name) const;
    // Whether the row of that name carries the green dot of a person present.
    bool rowHasPresenceDot(const QString& name) const;
    void pick(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<ChatSession> session_;
    std::function<void(const QString&)> onPick_;
    QLineEdit* search_;
    NewMessagePeopleModel* people_;
    QListView* view_;
};

} // namespace tavren

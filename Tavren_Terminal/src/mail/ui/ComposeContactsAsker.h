#pragma once

#include "mail/ContactsHelper.h"

#include <QPointer>
#include <QWidget>

namespace tavren {

// The one question about the address book, asked by the first compose window while the user has not
// decided: window-modal over the active compose window, "Choose…" a vCard file or "Don't Use".  The answer
// is stored by the helper, so no compose window asks again; while the question is open, no second one is
// asked.
class ComposeContactsAsker final : public ContactsSourceAsker {
public:
    // Makes this the asker of `contacts` (the composer is the only one that asks).
    static void installOn(ContactsHelper& contacts);
    // The compose window being made: the question goes over it, once it is on screen, and not over
    // whichever window happened to be active (the mail window that opened it).
    static void askOver(QWidget* window);

    void askForContactsSource(std::function<void(std::optional<QString> path)> answer) override;

private:
    void ask(QWidget* parent, std::function<void(std::optional<QString> path)> answer);

    bool asking_ = false;
};

} // namespace tavren

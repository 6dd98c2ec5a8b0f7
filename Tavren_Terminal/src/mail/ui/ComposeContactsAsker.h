#pragma once

#include "mail/ContactsHelper.h"

namespace tavren {

// The one question about the address book, asked by the first compose window while the user has not
// decided: window-modal over the active compose window, "Choose…" a vCard file or "Don't Use".  The answer
// is stored by the helper, so no compose window asks again; while the question is open, no second one is
// asked.
class ComposeContactsAsker final : public ContactsSourceAsker {
public:
    // Makes this the asker of `contacts` (the composer is the only one that asks).
    static void installOn(ContactsHelper& contacts);

    void askForContactsSource(std::function<void(std::optional<QString> path)> answer) override;

private:
    bool asking_ = false;
};

} // namespace tavren

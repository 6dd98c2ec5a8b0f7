/*
 * Gives a draft its identity, its window title and the test for whether it can be sent.
 */
#include "mail/ComposeEmailState.h"

#include "mail/ComposeText.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ComposeEmailState ComposeEmailState::blank()
{
    ComposeEmailState state;
    state.id = QUuid::createUuid();
    return state;
}

QString ComposeEmailState::windowTitle() const
{
    // Tested first, so a reply keeps this title even if its subject begins with "Fwd:".
    if (inReplyTo)
        return u"Reply"_s;
    if (subject.startsWith("Fwd:"_L1))
        return u"Forward"_s;
    return u"New Message"_s;
}

bool ComposeEmailState::canSend() const
{
    return !ComposeText::isBlank(to) && !ComposeText::isBlank(subject);
}

} // namespace tavren

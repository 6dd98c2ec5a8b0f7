#pragma once

#include <QString>

#include <optional>

namespace tavren {

// Where the chat window's parts read the avatar of a name: the window answers (the user's own choice for
// themselves, else the board's).  The parts know this much of the window and nothing more.
class ChatAvatarSource {
public:
    virtual ~ChatAvatarSource() = default;
    virtual std::optional<QString> avatarFor(const QString& name) const = 0;
};

} // namespace tavren

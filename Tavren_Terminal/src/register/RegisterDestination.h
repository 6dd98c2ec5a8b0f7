#pragma once

namespace tavren {

// Where the user goes after creating an account: the board's window the presenter opens.
enum class RegisterDestination { mail, chat, forums, terminal };

} // namespace tavren

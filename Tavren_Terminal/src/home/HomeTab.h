#pragma once

#include <array>

namespace tavren {

// The four tabs of the home window, in the order its sidebar lists them.
enum class HomeTab { boards, inbox, chat, games };

inline constexpr std::array<HomeTab, 4> allHomeTabs { HomeTab::boards, HomeTab::inbox, HomeTab::chat,
    HomeTab::games };

} // namespace tavren

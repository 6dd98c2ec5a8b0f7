#pragma once

#include <string>
#include <string_view>

namespace tavren {

// The bytes the terminal sends back to the host for status, attribute, mode and window queries.
// Numbers are plain decimal.
namespace HostResponse {

inline constexpr std::string_view CSI = "\x1b[";

std::string deviceStatusOK(); // ESC [0n
std::string cursorPositionReport(long long row, long long col); // ESC [row;colR (1-based)
std::string primaryDeviceAttributes(); // ESC [?62;4;22c
std::string secondaryDeviceAttributes(); // ESC [>0;0;0c
// ESC [?mode;value$y, without the ? for ANSI modes.
std::string modeReport(bool isPrivate, long long mode, int value);
// ESC [<0;4c, or ESC [<0;4;8c when physical key reports are offered.
std::string ctermDeviceAttributes(bool keyReports);
// ESC [a;b;ct
std::string windowReport(long long a, long long b, long long c);

} // namespace HostResponse
} // namespace tavren

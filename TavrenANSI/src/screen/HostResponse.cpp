/*
 * Builds the terminal's replies to host queries as strings that start with CSI; the functions keep
 * no state and leave sending to the caller.
 */
#include "TavrenANSI/screen/HostResponse.h"

namespace tavren::HostResponse {

std::string deviceStatusOK()
{
    return std::string(CSI) + "0n";
}

// Numbers go out as given, so the caller supplies them in the host's numbering: (3, 7) ends in
// "3;7R".
std::string cursorPositionReport(long long row, long long col)
{
    return std::string(CSI) + std::to_string(row) + ";" + std::to_string(col) + "R";
}

std::string primaryDeviceAttributes()
{
    return std::string(CSI) + "?62;4;22c";
}

std::string secondaryDeviceAttributes()
{
    return std::string(CSI) + ">0;0;0c";
}

// A private mode 25 with value 1 becomes CSI followed by "?25;1$y".
std::string modeReport(bool isPrivate, long long mode, int value)
{
    return std::string(CSI) + (isPrivate ? "?" : "") + std::to_string(mode) + ";" + std::to_string(value)
        + "$y";
}

std::string ctermDeviceAttributes(bool keyReports)
{
    return std::string(CSI) + (keyReports ? "<0;4;8c" : "<0;4c");
}

std::string windowReport(long long a, long long b, long long c)
{
    return std::string(CSI) + std::to_string(a) + ";" + std::to_string(b) + ";" + std::to_string(c) + "t";
}

} // namespace tavren::HostResponse

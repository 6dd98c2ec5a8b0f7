/*
 * Turns an error code into its short name; protocolError alone adds the message, in parentheses
 * and quotes, and a code outside the listed ones gives an empty string.
 */
#include "TavrenANSI/zmodem/ZmodemError.h"

namespace tavren {

std::string ZmodemError::text() const
{
    switch (code) {
    case Code::protocolError:
        return "protocolError(\"" + message + "\")";
    case Code::timeout:
        return "timeout";
    case Code::badCRC:
        return "badCRC";
    case Code::cancelled:
        return "cancelled";
    case Code::remoteAborted:
        return "remoteAborted";
    case Code::tooManyErrors:
        return "tooManyErrors";
    case Code::invalidFrame:
        return "invalidFrame";
    }
    return {};
}

} // namespace tavren

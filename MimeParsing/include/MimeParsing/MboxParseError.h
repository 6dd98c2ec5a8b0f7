#pragma once

#include <string>

namespace tavren {

// Errors of the mbox reader, each with the sentence the user sees.
enum class MboxParseError {
    invalidEncoding,
    fileNotFound,
    cancelled,
};

inline std::string description(MboxParseError error)
{
    switch (error) {
    case MboxParseError::invalidEncoding:
        return "Could not read mbox file as UTF-8";
    case MboxParseError::fileNotFound:
        return "Mbox file not found";
    case MboxParseError::cancelled:
        return "Import was cancelled";
    }
    return {};
}

} // namespace tavren

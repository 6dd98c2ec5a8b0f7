/*
 * Turns a ZMODEM action into a short text by visiting its variant with one overload per kind of
 * action. Byte payloads appear only as their length, so 1024 bytes of file data read as
 * fileData(1024) and their content stays out of the text.
 */
#include "TavrenANSI/zmodem/ZmodemAction.h"

namespace tavren {
namespace {

struct Describer {
    std::string operator()(const ZmodemAction::SendBytes& a) const
    {
        return "sendBytes(" + std::to_string(a.bytes.size()) + ")";
    }
    std::string operator()(const ZmodemAction::FileStarted& a) const
    {
        return "fileStarted(" + a.info.name + ", " + std::to_string(a.info.size) + ")";
    }
    std::string operator()(const ZmodemAction::FileData& a) const
    {
        return "fileData(" + std::to_string(a.bytes.size()) + ")";
    }
    std::string operator()(const ZmodemAction::Progress& a) const
    {
        return "progress(" + std::to_string(a.progress.bytesTransferred) + "/"
            + std::to_string(a.progress.totalBytes) + ")";
    }
    std::string operator()(const ZmodemAction::Failed& a) const { return "failed(" + a.error.text() + ")"; }
    std::string operator()(const ZmodemAction::FileCompleted&) const { return "fileCompleted"; }
    std::string operator()(const ZmodemAction::Completed&) const { return "completed"; }
};

} // namespace

std::string ZmodemAction::describe() const
{
    // std::visit compiles only if Describer accepts every alternative, so a new kind of action
    // needs an overload there.
    return std::visit(Describer {}, value);
}

} // namespace tavren

#include "MboxFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavren::mailtext {

MboxFile::MboxFile(const std::filesystem::path& path, std::size_t chunkSize)
{
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status { };
    if (descriptor_ >= 0 && (::fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode))) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (descriptor_ >= 0)
        buffer_.resize(chunkSize);
}

MboxFile::~MboxFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::size_t MboxFile::readChunk()
{
    // Fill the whole chunk where the file allows, so that chunk boundaries do not depend on the device.
    std::size_t filled = 0;
    while (filled < buffer_.size()) {
        ssize_t got = ::read(descriptor_, buffer_.data() + filled, buffer_.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

} // namespace tavren::mailtext

#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace tavren::mailtext {

// A file read from start to end in chunks of a fixed size; the buffer is allocated once.
class MboxFile {
public:
    MboxFile(const std::filesystem::path& path, std::size_t chunkSize);
    ~MboxFile();
    MboxFile(const MboxFile&) = delete;
    MboxFile& operator=(const MboxFile&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    // The next chunk's size, 0 at the end of the file (a read error ends it too).
    std::size_t readChunk();
    const char* data() const { return buffer_.data(); }

private:
    int descriptor_ = -1;
    std::vector<char> buffer_;
};

} // namespace tavren::mailtext

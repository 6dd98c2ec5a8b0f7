#pragma once

#include "TavrenANSI/zmodem/ZmodemError.h"
#include "TavrenANSI/zmodem/ZmodemFileInfo.h"
#include "TavrenANSI/zmodem/ZmodemProgress.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavren {

// One thing the engine's caller must do, in list order.
struct ZmodemAction {
    // Complete, ready-escaped frames: write them to the connection unchanged.
    struct SendBytes {
        std::vector<uint8_t> bytes;
        friend bool operator==(const SendBytes&, const SendBytes&) = default;
    };
    // Receiver: create the output file.  Sender: show the file being offered.
    struct FileStarted {
        ZmodemFileInfo info;
        friend bool operator==(const FileStarted&, const FileStarted&) = default;
    };
    // Receiver: append the bytes of one data subpacket to the output file.
    struct FileData {
        std::vector<uint8_t> bytes;
        friend bool operator==(const FileData&, const FileData&) = default;
    };
    struct Progress {
        ZmodemProgress progress;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    // End the transfer as failed; a file still open is not complete and must not be kept.
    struct Failed {
        ZmodemError error;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // Receiver: the file is whole; close it.
    struct FileCompleted {
        friend bool operator==(const FileCompleted&, const FileCompleted&) = default;
    };
    struct Completed {
        friend bool operator==(const Completed&, const Completed&) = default;
    };

    using Value = std::variant<SendBytes, FileStarted, FileData, Progress, Failed, FileCompleted, Completed>;
    Value value;

    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, ZmodemAction> && std::is_constructible_v<Value, T&&>)
        ZmodemAction(T&& alternative)
        : value(std::forward<T>(alternative))
    {
    }

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    // "sendBytes(21)", "fileStarted(name, 10)", "failed(timeout)": for logs and test messages.
    std::string describe() const;

    friend bool operator==(const ZmodemAction&, const ZmodemAction&) = default;
};

using ZmodemActions = std::vector<ZmodemAction>;

} // namespace tavren

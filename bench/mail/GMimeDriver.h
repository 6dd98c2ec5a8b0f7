#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

// GMime 3 doing the work our readers do, for the mail benchmark: a message parsed with every header
// decoded and every leaf part's content decoded (text parts to UTF-8), and an mbox archive parsed message
// by message with the fields the import takes.
namespace gmime_driver {

void initialise();
// Returns a sum of sizes, so that the work cannot be optimised away.
std::size_t parseMessage(std::string_view raw);
// Returns the number of messages; `decodedBytes` sums what was decoded.
std::size_t splitArchive(const std::filesystem::path& path, std::size_t& decodedBytes);

} // namespace gmime_driver

// Files as the engine sees them. Engine paths are CP932 text with backslashes, written on a
// case-insensitive file system; NativePath turns one into a Linux path (UTF-8, slashes) and,
// when reading, finds each component case-insensitively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Converts an engine path (CP932, backslashes) to a native path. When an exact component does
// not exist, a directory entry that matches it ignoring ASCII case is used instead.

namespace tessaroy {

std::string NativePath(std::string_view enginePath);

// The whole file, or nullopt when it cannot be opened or read. A native path.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& nativePath);

// Writes a file so that a crash leaves either the old or the new contents: a temporary file in
// the same folder, flushed to disk, then renamed over the target. Returns false on any failure
// (the old file is then untouched).
bool WriteFileAtomic(const std::string& nativePath, const void* data, size_t size);

// Appends text to a file, creating it when missing. Returns false on failure.
bool AppendToFile(const std::string& nativePath, std::string_view text);

bool FileExists(const std::string& nativePath);
// Creates the folder (and its parents); an existing folder is no error.
bool MakeDirectories(const std::string& nativePath);

}  // namespace tessaroy

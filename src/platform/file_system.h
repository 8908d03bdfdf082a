// Files as the engine sees them. Engine paths are CP932 text with backslashes, written on a
// case-insensitive file system; NativePath turns one into a Linux path (UTF-8, slashes) and,
// when reading, finds each component case-insensitively.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

// Converts an engine path (CP932, backslashes) to a native path. When an exact component does
// not exist, a directory entry that matches it ignoring ASCII case is used instead.
std::string NativePath(std::string_view enginePath);

// The whole file, or nullopt when it cannot be opened or read. A native path.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& nativePath);

// Writes a file so that a crash leaves either the old or the new contents: a temporary file in
// the same folder, flushed to disk, then renamed over the target. Returns false on any failure
// (the old file is then untouched).
[[nodiscard]] bool WriteFileAtomic(const std::string& nativePath, const void* data, size_t size);

// Appends text to a file, creating it when missing. Returns false on failure.
[[nodiscard]] bool AppendToFile(const std::string& nativePath, std::string_view text);

bool FileExists(const std::string& nativePath);
// Creates the folder (and its parents); an existing folder is no error.
[[nodiscard]] bool MakeDirectories(const std::string& nativePath);

// The names of the regular files in a folder (symbolic links followed), in no particular
// order; empty when the folder cannot be read.
std::vector<std::string> ListRegularFiles(const std::string& nativeFolder);
// Removes a file (or an empty folder); false when nothing was removed.
[[nodiscard]] bool RemoveFile(const std::string& nativePath);
// The working folder, or nothing when it cannot be read.
std::optional<std::string> CurrentFolder();

// A file open for reading, closed with the object.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the native path cannot be opened for reading.
    [[nodiscard]] bool Open(const std::string& nativePath);
    bool IsOpen() const { return m_file != nullptr; }
    void Close();
    // The size of a regular file, or nothing (not a regular file, or not open).
    std::optional<uint64_t> RegularFileSize() const;
    [[nodiscard]] bool Seek(uint64_t offset);
    // Exactly size bytes from the current position; false on a short read or an error.
    [[nodiscard]] bool ReadExactly(void* dest, size_t size);

private:
    std::FILE* m_file = nullptr;
};

}  // namespace tessaroy

// The input of a fuzz target written as a file for readers that take a path: a plain write to
// a per-process name (the engine's atomic write syncs to disk, which would make every run slow).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string FuzzFilePath(const char* stem, const char* extension) {
    return "/tmp/tessaroy_" + std::string(stem) + "_fuzz_" + std::to_string(::getpid()) +
           extension;
}

inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

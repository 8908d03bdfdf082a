// A picture archive on disk for the graphics tests: entries packed with the archive writer into
// a temporary folder and opened as the game opens its archives.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "platform/file_system.h"

using namespace tessaroy;

class PictureArchive {
public:
    explicit PictureArchive(const std::vector<ArchiveEntryData>& entries) {
        m_dir = std::filesystem::temp_directory_path() /
                ("tessaroy_gfx_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        const std::vector<uint8_t> bytes = PackArchive(entries);
        const std::string path = (m_dir / "pict.arc").string();
        EXPECT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
        m_archive.SetKey(kArchiveKey);
        EXPECT_EQ(m_archive.Open(path), 1);
    }
    ~PictureArchive() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    CArchive* get() { return &m_archive; }
    const std::filesystem::path& Folder() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    CArchive m_archive;
};

// A temporary folder for the file tests of the storage classes.
#pragma once

#include "native_url.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Quorix::Test {

// A test with a folder of its own, removed with everything in it after the test.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = std::make_unique<TemporaryFolder>("quorixstorage");
        ASSERT_FALSE(scratch->path.empty());
        folder = scratch->path;
    }
    void TearDown() override { scratch.reset(); }

    std::filesystem::path file(const char* name) const { return folder / name; }
    // The native Url of a file.
    static Url nativeUrl(const std::filesystem::path& path) { return Quorix::Test::nativeUrl(path); }

    static std::string readBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path folder;

private:
    std::unique_ptr<TemporaryFolder> scratch;
};

}  // namespace Quorix::Test

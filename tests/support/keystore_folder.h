// A fixture whose cases each use a key store file of their own, in a fresh folder that goes
// away afterwards; the store is pointed back to its default path at the end.
#pragma once

#include "quorix/security/crypto.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace Quorix::Testing {

class KeyStoreFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("keystore-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        path = (folder / "sub" / "keys").string();
        GetCryptoKeyStore().setPath(path);
    }
    void TearDown() override {
        GetCryptoKeyStore().setPath(std::string());
        std::filesystem::remove_all(folder);
    }

    // Fills the store's temporary file name with a folder, so that writing the store fails.
    void blockStoreWrites() { std::filesystem::create_directories(folder / "sub" / "keys.new" / "x"); }

    std::filesystem::path folder;
    std::string path;
};

}  // namespace Quorix::Testing

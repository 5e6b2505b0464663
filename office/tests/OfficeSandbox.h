// A fresh LANTERRA_ROOT per test (registry, temp, application data and drive
// E: as drives/e), and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/FileSystem.h"

namespace lanterra::office::testing {

class OfficeSandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lanterra-office-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ::setenv("LANTERRA_ROOT", root_.c_str(), 1);
        for (const char* sub : {"registry", "temp", "appdata", "drives/e"}) {
            std::filesystem::create_directories(root_ / sub);
        }
    }

    void TearDown() override {
        ::unsetenv("LANTERRA_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path driveE() const { return root_ / "drives" / "e"; }

    static void put(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    static std::string get(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root_;
};

}  // namespace lanterra::office::testing

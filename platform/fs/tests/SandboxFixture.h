// A fresh LANTERRA_ROOT per test with drive E: as drives/e.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lanterra::fs::testing {

class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string templ =
            (std::filesystem::temp_directory_path() / "lanterra-fs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root_ = templ;
        ::setenv("LANTERRA_ROOT", root_.c_str(), 1);
        std::filesystem::create_directories(root_ / "drives" / "e");
    }

    void TearDown() override {
        ::unsetenv("LANTERRA_ROOT");
        ::unsetenv("LANTERRA_OPENER");
        // Read-only leftovers must not stop the clean-up.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) ::chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path drive(char letter = 'e') const {
        return root_ / "drives" / std::string(1, letter);
    }

    // Writes a host file, creating its folders.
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

}  // namespace lanterra::fs::testing

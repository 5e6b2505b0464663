// The sandbox every test that touches machine or user state stands in: a
// fresh LANTERRA_ROOT folder per test, removed afterwards (read-only leftovers
// included), and every environment variable the test set through setEnv put
// back as it was, so no test sees another's settings.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lanterra::sandbox {

class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lanterra-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setEnv("LANTERRA_ROOT", root_.string());
    }

    void TearDown() override {
        restoreEnvironment();
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) ::chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(root_, ec);
    }

    // For this test only; TearDown puts the earlier value back.
    void setEnv(const char* name, const std::string& value) {
        remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unsetEnv(const char* name) {
        remember(name);
        ::unsetenv(name);
    }

    // Folders under the root, made with their parents.
    void makeFolders(std::initializer_list<const char*> relative) const {
        for (const char* folder : relative) std::filesystem::create_directories(root_ / folder);
    }

    // Host files, folders made as needed.
    static void put(const std::filesystem::path& file, const std::string& bytes) {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string get(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root_;

  private:
    void remember(const char* name) {
        for (const auto& [known, value] : saved_)
            if (known == name) return;
        const char* value = ::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    void restoreEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        saved_.clear();
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lanterra::sandbox

// A fresh sandbox root per test, with the converter's process-wide state reset
// and the headless UI logging into the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/AppState.h"
#include "converter/IniFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/HeadlessLog.h"
#include "platform/ui/Ui.h"

namespace pictavo::testing {

class ConverterSandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root is named after the process id and test name, so concurrent runs and tests get
        // separate folders. Leftovers from an earlier run are removed first.
        root_ = std::filesystem::temp_directory_path() /
                ("lanterra-conv-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        for (const char* sub : {"registry", "appdata", "documents", "temp", "program"})
            std::filesystem::create_directories(root_ / sub);
        // The environment is set first, and the file system and UI are reset afterwards.
        setenv("LANTERRA_ROOT", root_.c_str(), 1);
        setenv("LANTERRA_UI", "headless", 1);
        setenv("LANTERRA_UI_LOG", (root_ / "ui.log").c_str(), 1);
        setenv("LANTERRA_UI_ANSWERS", (root_ / "answers.txt").c_str(), 1);
        // 1033 is the Windows language id for US English, matching the English message texts the
        // tests expect.
        setenv("LANTERRA_LANGID", "1033", 1);
        lanterra::fs::setFileSystem(nullptr);
        lanterra::ui::setUi(lanterra::ui::makeHeadlessUi());
        // Process-wide state is reset so no test sees another's program folder or settings.
        app() = AppState{};
        // The program folder is kept in Windows form with a trailing backslash.
        app().programFolder = windows(root_ / "program") + "\\";
        settings() = Settings{};
    }
    void TearDown() override {
        // Resetting first drops any file system a test installed before its root is deleted.
        lanterra::fs::setFileSystem(nullptr);
        std::filesystem::remove_all(root_);
    }

    std::string windows(const std::filesystem::path& host) const {
        return lanterra::fs::fileSystem().toWindows(host);
    }
    std::filesystem::path workFolder() const {
        // The per-user work folder under the sandbox's appdata.
        return root_ / "appdata" / "Orvane Lanterra" / "Pictavo 3.0";
    }
    void writeHost(const std::filesystem::path& file, const std::string& bytes) const {
        std::filesystem::create_directories(file.parent_path());
        // Parent folders are created, so tests can write anywhere under the root.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string readHost(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lines read by the headless UI as its answers to questions, through LANTERRA_UI_ANSWERS.
    void answers(const std::string& lines) const { writeHost(root_ / "answers.txt", lines); }
    std::vector<lanterra::ui::Event> log() const {
        return lanterra::ui::readHeadlessLog((root_ / "ui.log").string());
    }

    std::filesystem::path root_;
};

}  // namespace pictavo::testing

// A fresh sandbox per test: its own root, log and answers file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/HeadlessLog.h"
#include "platform/ui/Ui.h"

namespace lanterra::ui::testing {

class UiSandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lanterra-ui-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        ASSERT_FALSE(root_.empty());
        log_ = root_ + "/ui.jsonl";
        answers_ = root_ + "/answers.txt";
        ::setenv("LANTERRA_ROOT", root_.c_str(), 1);
        ::setenv("LANTERRA_UI_LOG", log_.c_str(), 1);
        ::unsetenv("LANTERRA_UI_ANSWERS");
    }
    void TearDown() override {
        ::unsetenv("LANTERRA_UI_LOG");
        ::unsetenv("LANTERRA_UI_ANSWERS");
        ::unsetenv("LANTERRA_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    void scriptAnswers(const std::string& content) {
        std::ofstream(answers_, std::ios::binary | std::ios::trunc) << content;
        ::setenv("LANTERRA_UI_ANSWERS", answers_.c_str(), 1);
    }
    std::vector<Event> logged() const { return readHeadlessLog(log_); }

    std::string root_, log_, answers_;
};

}  // namespace lanterra::ui::testing

// A fresh sandbox per test with its own headless log and answers file.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/SandboxTest.h"
#include "platform/ui/HeadlessLog.h"
#include "platform/ui/Ui.h"

namespace lanterra::ui::testing {

class UiSandbox : public lanterra::sandbox::SandboxTest {
  protected:
    // Points LANTERRA_UI_LOG into the test's root and unsets LANTERRA_UI_ANSWERS, so no scripted
    // answers from outside the test apply.
    void SetUp() override {
        SandboxTest::SetUp();
        log_ = (root_ / "ui.jsonl").string();
        answers_ = (root_ / "answers.txt").string();
        setEnv("LANTERRA_UI_LOG", log_);
        unsetEnv("LANTERRA_UI_ANSWERS");
    }
    // Writes the answers file before setting the variable that points at it.
    void scriptAnswers(const std::string& content) {
        put(answers_, content);
        setEnv("LANTERRA_UI_ANSWERS", answers_);
    }
    // Reads back the events the UI wrote to the log.
    std::vector<Event> logged() const { return readHeadlessLog(log_); }

    std::string log_, answers_;
};

}  // namespace lanterra::ui::testing

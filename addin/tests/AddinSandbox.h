// A fresh sandbox per test for the add-in: its own LANTERRA_ROOT (hives,
// temporary folder), a headless UI recording into the sandbox's log, and the
// add-in's process-wide state back at its start values.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addin/NetsetraLibrary.h"
#include "addin/PathsAndSettings.h"
#include "addin/QuorvexLibrary.h"
#include "addin/Resource.h"
#include "addin/TickTimer.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::vistrel::testing {

class AddinSandbox : public lanterra::ui::testing::UiSandbox {
  protected:
    void SetUp() override {
        UiSandbox::SetUp();
        previousUi_ = lanterra::ui::setUi(lanterra::ui::makeHeadlessUi());
        resetState();
    }
    void TearDown() override {
        resetState();
        lanterra::ui::setUi(previousUi_);
        UiSandbox::TearDown();
    }

    static void resetState() {
        SetQuorvexForTest(nullptr);
        SetNetsetraForTest(nullptr);
        ResetQuorvex();
        ResetNetsetra();
        SetTickSourceForTest(nullptr);
        SetLanguageOffset(kEnglish);
        settings() = Settings{};
        paths() = Paths{};
        workFolder() = WorkFolderState{};
    }

    std::filesystem::path rootPath() const { return root_; }

  private:
    std::shared_ptr<lanterra::ui::Ui> previousUi_;
};

}  // namespace lanterra::vistrel::testing

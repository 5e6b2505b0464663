// A fresh sandbox per test for the add-in: its own LANTERRA_ROOT (hives,
// temporary folder), a headless UI recording into the sandbox's log, the
// bindings back at their start values, and a fresh state of the add-in for
// tests that drive its modules without connecting it.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "convoria/CaptureSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "vistrel/AddInState.h"
#include "vistrel/NetsetraLibrary.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/TickTimer.h"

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

    // The state the test works on.
    virtual AddInState& state() { return standalone_; }

    static void resetState() {
        SetQuorvexForTest(nullptr);
        SetNetsetraForTest(nullptr);
        ResetQuorvex();
        ResetNetsetra();
        SetTickSourceForTest(nullptr);
        // The show's window can be captured, whatever display the tests run on.
        imgconv::setCaptureProbeForTest([] { return imgconv::CaptureBlock::None; });
        SetLanguageOffset(kEnglish);
    }

    std::filesystem::path rootPath() const { return root_; }

  private:
    std::shared_ptr<lanterra::ui::Ui> previousUi_;
    AddInState standalone_;
};

}  // namespace lanterra::vistrel::testing

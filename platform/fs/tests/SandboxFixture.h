// A fresh sandbox per test with drive E: as drives/e.
#pragma once

#include <string>

#include "platform/testing/SandboxTest.h"

namespace lanterra::fs::testing {

class SandboxTest : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        lanterra::sandbox::SandboxTest::SetUp();
        makeFolders({"drives/e"});
        unsetEnv("LANTERRA_OPENER");
    }

    std::filesystem::path drive(char letter = 'e') const {
        return root_ / "drives" / std::string(1, letter);
    }
};

}  // namespace lanterra::fs::testing

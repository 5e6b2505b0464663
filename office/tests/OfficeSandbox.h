// A fresh sandbox per test with registry, temp, application data and drive
// E: as drives/e.
#pragma once

#include "platform/fs/FileSystem.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::office::testing {

class OfficeSandbox : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        makeFolders({"registry", "temp", "appdata", "drives/e"});
    }

    std::filesystem::path driveE() const { return root_ / "drives" / "e"; }
};

}  // namespace lanterra::office::testing

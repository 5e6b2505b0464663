// A fresh sandbox per test, so every hive file starts missing.
#pragma once

#include "platform/testing/SandboxTest.h"

class RegistrySandbox : public lanterra::sandbox::SandboxTest {
  protected:
    const std::filesystem::path& root() const { return root_; }
};

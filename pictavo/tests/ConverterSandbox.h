// A fresh sandbox root per test, with the converter's process-wide state reset
// and the headless UI logging into the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pictavo/AppState.h"
#include "pictavo/IniFile.h"
#include "pictavo/RunFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/SandboxTest.h"
#include "platform/ui/HeadlessLog.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo::testing {

class ConverterSandbox : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        makeFolders({"registry", "appdata", "documents", "temp", "program"});
        setEnv("LANTERRA_UI", "headless");
        setEnv("LANTERRA_UI_LOG", (root_ / "ui.log").string());
        setEnv("LANTERRA_UI_ANSWERS", (root_ / "answers.txt").string());
        setEnv("LANTERRA_LANGID", "1033");
        lanterra::fs::setFileSystem(nullptr);
        lanterra::ui::setUi(lanterra::ui::makeHeadlessUi());
        app() = AppState{};
        app().programFolder = windows(root_ / "program") + "\\";
        settings() = Settings{};
    }
    void TearDown() override {
        lanterra::fs::setFileSystem(nullptr);
        SandboxTest::TearDown();
    }

    std::string windows(const std::filesystem::path& host) const {
        return lanterra::fs::fileSystem().toWindows(host);
    }
    std::filesystem::path workFolder() const {
        return root_ / "appdata" / "Orvane Lanterra" / "Pictavo 3.0";
    }
    // This process's folder in the work folder, where the temporary "~PVT"
    // files go (made on first use).
    std::filesystem::path runFolder() const {
        return lanterra::fs::fileSystem().toHost(RunFolder()).value_or(workFolder());
    }
    void answers(const std::string& lines) const { put(root_ / "answers.txt", lines); }
    std::vector<lanterra::ui::Event> log() const {
        return lanterra::ui::readHeadlessLog((root_ / "ui.log").string());
    }
};

}  // namespace lanterra::pictavo::testing

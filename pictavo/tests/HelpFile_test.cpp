/*
 * Checks that OpenHelpFile shows the help pages through a browser when the program folder holds a
 * PictavoHelpE page folder, with or without a .chm file beside it, and that it fails with a single
 * stop message when nothing can open them. SetUp narrows PATH to an empty sandbox bin folder and
 * clears LANTERRA_OPENER and BROWSER, so only a script a test writes there can be found. TearDown
 * puts PATH back.
 */
#include "pictavo/HelpFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "pictavo/AppState.h"
#include "pictavo/tests/ConverterSandbox.h"

namespace lanterra::pictavo {
namespace {

// A stock desktop: no CHM viewer, perhaps not even xdg-open; a browser maybe.
class HelpFileTest : public testing::ConverterSandbox {
  protected:
    void SetUp() override {
        ConverterSandbox::SetUp();
        app().languageOffset = 4000;
        savedPath_ = std::getenv("PATH");
        unsetenv("LANTERRA_OPENER");
        unsetenv("BROWSER");
        std::filesystem::create_directories(bin());
        setenv("PATH", bin().c_str(), 1);  // nothing of the machine's own
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        ConverterSandbox::TearDown();
    }
    std::filesystem::path bin() const { return root_ / "bin"; }
    std::filesystem::path program() const { return root_ / "program"; }
    void browser() const {
        const auto script = bin() / "x-www-browser";
        // The fake browser writes its first argument, the page it was asked to open, into the
        // sandbox file opened with no trailing newline. This lets the test compare it directly
        // with a path.
        put(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + (root_ / "opened").string() + "'\n");
        ::chmod(script.c_str(), 0755);
    }
    std::string opened() const {
        std::string text;
        // The browser may run after OpenHelpFile has returned, so this polls every 10 ms for up to
        // 500 rounds (about five seconds) until the recorded text names index.html. If that never
        // happens, the result is empty or partial.
        for (int i = 0; i < 500 && text.find("index.html") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::filesystem::exists(root_ / "opened")) text = get(root_ / "opened");
        }
        return text;
    }

    std::string savedPath_;
};

TEST_F(HelpFileTest, PagesOpenInTheBrowserWhenNoProgramTakesTheChmFile) {
    put(program() / "PictavoHelpE.chm", "ITSF");
    put(program() / "PictavoHelpE" / "index.html", "<html></html>");
    browser();
    EXPECT_TRUE(OpenHelpFile());
    EXPECT_EQ(opened(), (program() / "PictavoHelpE" / "index.html").string());
    // Opening the help through the browser adds no message to the UI log.
    EXPECT_TRUE(log().empty());
}

TEST_F(HelpFileTest, PagesServeWhereTheChmFileWasNotBuilt) {
    put(program() / "PictavoHelpE" / "index.html", "<html></html>");
    browser();
    EXPECT_TRUE(OpenHelpFile());
    EXPECT_EQ(opened(), (program() / "PictavoHelpE" / "index.html").string());
}

TEST_F(HelpFileTest, NothingToShowTheHelpWithIsStillMessage2013) {
    put(program() / "PictavoHelpE.chm", "ITSF");
    put(program() / "PictavoHelpE" / "index.html", "<html></html>");
    // No x-www-browser script is written here, so the bare PATH offers nothing that can open the
    // pages.
    EXPECT_FALSE(OpenHelpFile());
    const auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "Opening of the help file failed.");
    EXPECT_EQ(events[0].icon, "stop");
}

}  // namespace
}  // namespace lanterra::pictavo

/*
 * Runs the settings command as a function with captured output and error streams, starting each
 * run from default settings. It checks four behaviours: printing as JSON or plain lines, applying
 * --set changes and saving them, noting on the error stream when a stored value differs from the
 * typed one, and refusing bad input with exit code 2 without writing pictavo3.ini.
 */
#include "pictavo/SettingsCommand.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "pictavo/tests/ConverterSandbox.h"

namespace lanterra::pictavo {
namespace {

class SettingsCommandTest : public testing::ConverterSandbox {
  protected:
    // Both streams and the in-memory settings are reset on every call, so a later --json can only
    // see an earlier --set through what was written to the ini file.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        settings() = Settings{};
        return RunSettingsCommand(args, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(SettingsCommandTest, JsonIsKeyedByTheFilesKeys) {
    ASSERT_EQ(run({"--json"}), 0);
    auto j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["ViewThumbnailBase"], 9);
    EXPECT_EQ(j["SaveImageFormat"], 4);
    EXPECT_EQ(j["AutoTimer"], -1);
    EXPECT_EQ(j["AspectMode"], 1);
    EXPECT_EQ(j["IndexDrive"], app().programFolder);
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "pictavo3.ini"));  // nothing changed
}

TEST_F(SettingsCommandTest, SetAppliesTheLoadingRulesAndSaves) {
    // The last change uses the --set=KEY=VALUE form; AutoTimer 2 and ViewThumbnailBase 6 are
    // replaced when stored, so the reread values are 5 and 9.
    ASSERT_EQ(run({"--set", "AutoTimer=2", "--set", "ViewThumbnailBase=6", "--set=AutoMode=1"}), 0);
    ASSERT_EQ(run({"--json"}), 0);
    auto j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["AutoTimer"], 5);
    EXPECT_EQ(j["ViewThumbnailBase"], 9);
    EXPECT_EQ(j["AutoMode"], 1);
    // The file is searched as raw text with CRLF line ends, so the key must sit on a line of its
    // own.
    EXPECT_NE(get(workFolder() / "pictavo3.ini").find("\r\nAutoMode=1\r\n"), std::string::npos);
}

TEST_F(SettingsCommandTest, SetSaysWhichValueWasStoredInsteadOfTheTypedOne) {
    struct Case {
        const char* change;
        const char* note;  // "" when the typed value is the stored one
    };
    const Case cases[] = {
        {"AutoTimer=2", "AutoTimer=2 is stored as AutoTimer=5"},
        {"AutoTimer=30", ""},
        {"AutoTimer=-1", ""},
        {"ViewThumbnailBase=6", "ViewThumbnailBase=6 is stored as ViewThumbnailBase=9"},
        {"ViewThumbnailBase=22", ""},
        {"AspectMode=7", "AspectMode=7 is stored as AspectMode=1"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run({"--set", c.change}), 0) << c.change;
        if (*c.note == '\0')
            EXPECT_EQ(err.str(), "") << c.change;
        else
            EXPECT_NE(err.str().find(c.note), std::string::npos) << err.str();
    }
}

TEST_F(SettingsCommandTest, BadChangesAreRefusedAndNothingIsSaved) {
    // The four inputs are an unknown key, a value too large, a missing '=' and a value with no
    // digits; each exits with 2 and writes an error.
    for (const char* bad : {"Nonsense=1", "AutoTimer=70000", "AutoTimer", "AutoTimer=-"}) {
        EXPECT_EQ(run({"--set", bad}), 2) << bad;
        EXPECT_FALSE(err.str().empty()) << bad;
    }
    EXPECT_EQ(run({"--bogus"}), 2);
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "pictavo3.ini"));
}

TEST_F(SettingsCommandTest, PlainOutputShowsResolutionAndFormat) {
    ASSERT_EQ(run({}), 0);
    // Plain output adds a description in parentheses after two spaces.
    EXPECT_NE(out.str().find("ViewThumbnailBase=9  (1024 x 768)"), std::string::npos);
    EXPECT_NE(out.str().find("SaveImageFormat=4  (format 23, 24 bits, quality 10)"),
              std::string::npos);
}

}  // namespace
}  // namespace lanterra::pictavo

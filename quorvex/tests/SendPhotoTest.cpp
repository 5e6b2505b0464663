// The photo example as a user builds it (C, quorvex.h only), run against the
// simulator with the indicator on Qt's windowless platform.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/JpegCodec.h"
#include "pjsim/Simulator.h"
#include "platform/testing/HeadlessFiles.h"
#include "platform/testing/SandboxTest.h"

namespace {

namespace fs = std::filesystem;
using namespace lanterra;

// Runs the built example programs as child processes against a simulator owned by the fixture; the
// Qt UI runs on the offscreen platform unless a test switches to headless.
class SendPhoto : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The program's environment: the sandbox and the UI it is to use.
        setEnv("LANTERRA_UI", "qt");
        setEnv("QT_QPA_PLATFORM", "offscreen");
        setEnv("LANTERRA_UI_LOG", (root_ / "ui.log").string());
        // Without scripted answers the Qt UI is not driven by a file.
        unsetEnv("LANTERRA_UI_ANSWERS");
    }
    void TearDown() override {
        // The simulator is stopped before the sandbox it may write into is torn down.
        sim_.stop();
        SandboxTest::TearDown();
    }
    fs::path photo(const std::string& name, int w, int h) {
        imaging::Bitmap b;
        b.allocate(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.set(x, y, {uint8_t(x + y), uint8_t(x * 3), uint8_t(255 - y)});
        std::string jpeg;
        imaging::encodeJpeg(b, 24, 4, {}, jpeg);
        std::ofstream(root_ / name, std::ios::binary)
            .write(jpeg.data(), std::streamsize(jpeg.size()));
        return root_ / name;
    }
    std::string uiLog() const { return get(root_ / "ui.log"); }
    // Runs the example; its output line and exit status.
    std::pair<std::string, int> run(const fs::path& file, int port) {
        // The path is single-quoted so spaces in it survive the shell.
        const std::string command =
            (fs::path(LANTERRA_BINARY_DIR) / "bin" / "send_photo").string() + " '" + file.string() +
            "' " + std::to_string(port);
        FILE* out = popen(command.c_str(), "r");
        if (!out) return {"", -1};
        char line[256] = {};
        // A program that prints nothing gives an empty line instead of a failure.
        if (!fgets(line, sizeof line, out)) line[0] = '\0';
        return {line, pclose(out)};
    }

    // Runs an example with its standard output and error together.
    static std::pair<std::string, int> runAll(const std::string& program,
                                              const std::string& arguments) {
        const std::string command =
            (fs::path(LANTERRA_BINARY_DIR) / "bin" / program).string() + " " + arguments + " 2>&1";
        FILE* out = popen(command.c_str(), "r");
        if (!out) return {"", -1};
        std::string text;
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
        return {text, pclose(out)};
    }
    // The indicator's headless records: their Cancel button caption tells the language.
    std::vector<std::string> indicatorButtons() const {
        std::vector<std::string> captions;
        std::istringstream lines(uiLog());
        for (std::string line; std::getline(lines, line);) {
            // Parses the JSON lines as text: only lines naming "indicator" count, and the first
            // caption is taken from just after the 12 characters of "buttons":[" up to the next
            // quote.
            const auto at = line.find("\"buttons\":[\"");
            if (line.find("\"indicator\"") == std::string::npos || at == std::string::npos)
                continue;
            const auto begin = at + 12;
            captions.push_back(line.substr(begin, line.find('"', begin) - begin));
        }
        return captions;
    }
    void headless(const std::vector<std::string>& answers = {}) {
        setEnv("LANTERRA_UI", "headless");
        // Switches to the headless UI, whose answers are read in order from the file written here.
        lanterra::sandbox::writeAnswers(root_ / "answers", answers);
        setEnv("LANTERRA_UI_ANSWERS", (root_ / "answers").c_str());
    }

    pjsim::Simulator sim_;
};

TEST_F(SendPhoto, TheProjectorReceivesTheConvertedPhotoAndShowsIt) {
    const fs::path file = photo("holiday.jpg", 640, 480);
    const int port = sim_.startTcp();
    ASSERT_GT(port, 0);
    const auto [line, status] = run(file, port);
    EXPECT_EQ(line, "result 0\n");
    EXPECT_EQ(status, 0);

    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    const pjsim::ViewerFile& got = files[0];
    std::string name = got.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Lowercased and checked as longer than 12 characters, so a folder part must come before
    // \holiday.jpg.
    EXPECT_TRUE(name.size() > 12 && name.substr(name.size() - 12) == "\\holiday.jpg") << got.name;
    EXPECT_TRUE(got.shown);
    // What arrived is the converter's JPEG, whole, of the photo's own size.
    ASSERT_EQ(got.bytes.size(), got.declaredSize);
    const std::string bytes(got.bytes.begin(), got.bytes.end());
    imaging::ImageInfo info;
    ASSERT_EQ(imaging::readJpegInfo(bytes, info), 0);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(got.width, 640);
    EXPECT_EQ(got.height, 480);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    // The indicator named the photo while it went out.
    EXPECT_NE(uiLog().find("holiday.jpg"), std::string::npos) << uiLog();
}

TEST_F(SendPhoto, AMissingPhotoIsReportedAndNothingArrives) {
    const int port = sim_.startTcp();
    ASSERT_GT(port, 0);
    const auto [line, status] = run(root_ / "none.jpg", port);
    EXPECT_NE(line, "result 0\n");
    EXPECT_NE(status, 0);
    EXPECT_TRUE(sim_.viewerFiles().empty());
}

// Nothing told the library the user's language, so the indicator spoke
// Japanese to everyone.
TEST_F(SendPhoto, TheIndicatorSpeaksTheUsersLanguage) {
    const fs::path file = photo("slide.jpg", 64, 48);
    const int port = sim_.startTcp();
    ASSERT_GT(port, 0);
    headless();
    const struct {
        const char* langId;  // null: not set
        const char* lang;
        const char* cancel;
    } cases[] = {
        {nullptr, "en_US.UTF-8", "Cancel"},
        {"1033", "ja_JP.UTF-8", "Cancel"},
        {nullptr, "ja_JP.UTF-8", "\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab"},
        {"1041", "en_US.UTF-8", "\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.langId ? c.langId : "-") + " " + c.lang);
        // Removed so that only this run's indicator records are read.
        fs::remove(root_ / "ui.log");
        // The table shows LANTERRA_LANGID, when set, deciding the caption over LANG, and LANG
        // deciding when it is unset.
        if (c.langId)
            setEnv("LANTERRA_LANGID", c.langId);
        else
            unsetEnv("LANTERRA_LANGID");
        setEnv("LANG", c.lang);
        const auto [output, status] =
            runAll("send_photo", "'" + file.string() + "' " + std::to_string(port));
        EXPECT_EQ(status, 0) << output;
        const auto buttons = indicatorButtons();
        ASSERT_FALSE(buttons.empty()) << uiLog();
        for (const auto& b : buttons) EXPECT_EQ(b, c.cancel);
    }
}

// A bare number told the user nothing.
TEST_F(SendPhoto, FailuresCarryTheLibrarysText) {
    setEnv("LANG", "en_US.UTF-8");
    const fs::path file = photo("slide.jpg", 64, 48);
    const int port = sim_.startTcp();
    ASSERT_GT(port, 0);

    // The scripted Cancel makes the program fail with -99 and the library's text for it.
    headless({"Cancel"});
    auto [output, status] = runAll("send_photo", "'" + file.string() + "' " + std::to_string(port));
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("-99 Cancelled by the user."), std::string::npos) << output;

    sim_.stop();  // nobody listens on the port any more
    // With the port closed, both programs report -8 with its text, prefixed by "open:".
    std::tie(output, status) = runAll("power_on", std::to_string(port));
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("open: -8 Failure in the connection."), std::string::npos) << output;
    std::tie(output, status) =
        runAll("send_photo", "'" + file.string() + "' " + std::to_string(port));
    EXPECT_NE(output.find("open: -8 Failure in the connection."), std::string::npos) << output;
}

}  // namespace

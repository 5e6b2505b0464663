/*
 * Drives the command-line index, list, delete, convert and settings commands end to end in the
 * sandbox, each with its own output and error streams and an exit code. SetUp makes three 320 ×
 * 240 pictures, two JPEG and one PNG, and their paths lead every index argument list. run() clears
 * both streams and resets the in-memory settings before each command. The tests check what lands
 * on the card, the text and JSON the commands print, how failures and bad names are reported, and
 * that the real binary ends without waiting on a window.
 */
#include "pictavo/IndexCommands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "imaging/Image.h"
#include "pictavo/CliArgs.h"
#include "pictavo/ConvertCommand.h"
#include "pictavo/IniFile.h"
#include "pictavo/SettingsCommand.h"
#include "pictavo/tests/IndexSandbox.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo {
namespace {

namespace img = lanterra::imaging;

class IndexCommandsTest : public testing::IndexSandbox {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        for (int i = 0; i < 3; ++i) {
            img::Image image;
            // The first colour component differs per picture (0, 60, 120), so the three sources
            // are not identical.
            image.CreateBitmap(320, 240, 24, {static_cast<uint8_t>(60 * i), 90, 200});
            const auto file =
                root_ / "pictures" / ("p" + std::to_string(i) + (i == 2 ? ".png" : ".jpg"));
            std::filesystem::create_directories(file.parent_path());
            // The third picture is saved as PNG, so indexing has to change its format.
            image.Save(file, i == 2 ? img::kFormatPng : img::kFormatJpeg, 24, 10);
            images_.push_back(file.string());
        }
    }
    int run(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&),
            std::vector<std::string> args) {
        out.str("");
        err.str("");
        // Settings go back to defaults before every command, so no command sees in-memory settings
        // left by an earlier one.
        settings() = Settings{};
        return command(args, out, err);
    }
    std::vector<std::string> indexArgs(const std::string& drive, const std::string& name) {
        auto args = images_;
        // Options follow the image paths, so the images are the positional arguments.
        args.insert(args.end(), {"--drive", drive, "--name", name});
        return args;
    }
    std::vector<std::string> images_;
    std::ostringstream out, err;
};

TEST_F(IndexCommandsTest, IndexListDeleteOnADriveLetter) {
    ASSERT_EQ(run(RunIndexCommand, indexArgs("E:", "demo")), 0) << err.str();
    // The printed index path is lower-case, e:\demo.idx, and the count is in slides.
    EXPECT_EQ(out.str(), "e:\\demo.idx: 3 slides\n");
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0003.jpg"));
    for (const auto& image : images_) EXPECT_TRUE(std::filesystem::exists(image));  // copied
    const std::string third = get(card() / "demo" / "demo0003.jpg");
    // Every JPEG stream opens with FF D8, so the PNG source was written as JPEG.
    EXPECT_EQ(third.substr(0, 2), "\xFF\xD8");  // the PNG became the save format

    // "e" without a colon is accepted as the drive too.
    ASSERT_EQ(run(RunIndexCommand, indexArgs("e", "second")), 0) << err.str();
    ASSERT_EQ(run(RunListCommand, {"--drive", "E:", "--json"}), 0);
    const auto list = nlohmann::json::parse(out.str());
    ASSERT_EQ(list.size(), 2u);
    // second.idx is listed ahead of demo.idx, and both list three slides.
    EXPECT_EQ(list[0]["name"], "second.idx");
    EXPECT_EQ(list[0]["slides"], 3);
    EXPECT_EQ(list[1]["name"], "demo.idx");

    ASSERT_EQ(run(RunDeleteCommand, {"--drive", "E:", "--name", "second"}), 0) << err.str();
    ASSERT_EQ(run(RunDeleteCommand, {"--drive", "E:", "--name", "demo"}), 0) << err.str();
    // Deleting both indexes leaves nothing on the card, not even _master.
    EXPECT_TRUE(filesUnder(card()).empty());
    // Deleting an index that is gone exits with 1 and names the index on stderr.
    EXPECT_EQ(run(RunDeleteCommand, {"--drive", "E:", "--name", "demo"}), 1);
    EXPECT_NE(err.str().find("e:\\demo.idx:  Cannot be found."), std::string::npos);
}

// A failed run that could not put the card back says which files, on stderr
// and in --json, and fails.
TEST_F(IndexCommandsTest, WhatAFailedRunLeftChangedIsReported) {
    // Table and multi files are turned on through the settings command, because run() resets the
    // in-memory settings.
    ASSERT_EQ(run(RunSettingsCommand, {"--set", "TableMultiFileMake=1"}), 0) << err.str();
    // A page of an older index, which the run deletes.
    put(card() / "demo" / "table" / "table9.jpg", "a page of an older index");
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    lanterra::fs::setFileSystem(faulty);
    // Its content cannot be read before the deletion, so it cannot be put back.
    faulty->failReadsMatching("table9.jpg");
    // Writing multi.jpg fails, so the run fails after table9.jpg is already gone.
    faulty->failWritesMatching("multi.jpg");
    auto args = indexArgs("E:", "demo");
    args.push_back("--json");
    EXPECT_EQ(run(RunIndexCommand, args), kExitFailed);
    const auto result = nlohmann::json::parse(out.str());
    EXPECT_EQ(result["index"], "e:\\demo.idx");
    EXPECT_EQ(result["created"], false);
    ASSERT_EQ(result["notRestored"].size(), 1u) << out.str();
    const std::string path = result["notRestored"][0]["path"];
    const std::string reason = result["notRestored"][0]["reason"];
    // The reported path has upper-case folders but keeps the file name as it was stored.
    EXPECT_EQ(path, "E:\\DEMO\\TABLE\\table9.jpg");
    EXPECT_EQ(reason, "deleted; its old content could not be read to put it back");
    EXPECT_NE(err.str().find("pictavo-cli index: e:\\demo.idx was not created and the card could "
                             "not be put back as it was:\n  " +
                             path + ": " + reason + "\n"),
              std::string::npos)
        << err.str();
    // table9.jpg stays deleted, as reported.
    EXPECT_FALSE(std::filesystem::exists(card() / "demo" / "table" / "table9.jpg"));
}

TEST_F(IndexCommandsTest, AFolderStandsForADrive) {
    // A plain folder given as --drive is indexed as if it were a drive.
    const auto folder = root_ / "stick";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(run(RunIndexCommand, indexArgs(folder.string(), "talk")), 0) << err.str();
    // _master lists index names, each line ending in CR LF.
    EXPECT_EQ(get(folder / "_master"), "talk.idx\r\n");
    const std::string index = get(folder / "talk.idx");
    // Only the part after the drive letter is matched, since the letter is one the folder is given
    // for the command.
    EXPECT_NE(index.find(":\\talk\\talk0001.jpg,,,,,,,,,,-1\r\n"), std::string::npos);
    ASSERT_EQ(run(RunListCommand, {"--drive", folder.string()}), 0);
    // The plain listing is the name, a tab, and the slide count.
    EXPECT_EQ(out.str(), "talk.idx\t3 slides\n");
    ASSERT_EQ(run(RunDeleteCommand, {"--drive", folder.string(), "--name", "talk"}), 0);
    EXPECT_TRUE(filesUnder(folder).empty());
    // The drive letter was lent for the command only.
    EXPECT_EQ(lanterra::fs::fileSystem().toWindows(folder).substr(0, 2), "C:");
}

TEST_F(IndexCommandsTest, OverwriteModes) {
    ASSERT_EQ(run(RunIndexCommand, indexArgs("E:", "demo")), 0);
    const std::string first = get(card() / "demo" / "demo0001.jpg");
    ASSERT_EQ(run(RunIndexCommand, indexArgs("E:", "demo")), 0);  // ask, no answers: skip all
    EXPECT_EQ(get(card() / "demo" / "demo0001.jpg"), first);
    // --overwrite auto settles namesakes without a dialog and saves the new image as conv0001.jpg.
    ASSERT_EQ(run(RunIndexCommand,
                  {images_[0], "--drive", "E:", "--name", "demo", "--overwrite", "auto"}),
              0);
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "conv0001.jpg"));
    // The UI log is not cleared between these runs, so the one dialog is the second run's, and the
    // auto run added none.
    EXPECT_TRUE(events("dialog", "frmIndexOwrite").size() == 1u);
    EXPECT_EQ(run(RunIndexCommand, indexArgs("E:", "demo")), 0);
    EXPECT_TRUE(filesUnder(runFolder()).empty());  // nothing staged is left behind
}

TEST_F(IndexCommandsTest, BadArgumentsAndNames) {
    // Each case must exit with 2 and put its message on stderr.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--drive", "E:", "--name", "x"}, "usage"},
        {{"a.jpg", "--drive", "E:"}, "usage"},
        {{"a.jpg", "--drive", "E:", "--name", "x", "--overwrite", "never"}, "--overwrite"},
        {{"a.jpg", "--drive", "/no/such/folder", "--name", "x"}, "neither"},
        {{"a.jpg", "--drive", "E:", "--name", "_x"}, "Cannot use '_'"},
        {{"a.jpg", "--drive", "E:", "--name", "demo.txt"}, "Extensions other than 'IDX'"},
        {{"a.jpg", "--drive", "E:", "--name", "ninechars"}, "8 alphanumeric"},
        {{"a.jpg", "--drive", "E:", "--name", "a|b"}, "8 alphanumeric"},
        {{"a.jpg", "--drive", "E:", "--name", "a.b.idx"}, "8 alphanumeric"},
        {{"a.jpg", "--drive", "E:", "--name", "con"}, "This file name cannot be used."},
        {{"a.jpg", "--drive", "E:", "--name", "lpt3"}, "This file name cannot be used."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(RunIndexCommand, c.args), 2) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // A caret is accepted in a name, and the result comes back with the drive, upper-case letters
    // and the IDX extension.
    EXPECT_EQ(CheckIndexName('E', "ab^c").path, "E:\\AB^C.IDX");
    // A missing image, or a drive that is not ready, exits with 1 rather than 2.
    EXPECT_EQ(run(RunIndexCommand, {"/no/image.jpg", "--drive", "E:", "--name", "x"}), 1);
    EXPECT_EQ(run(RunIndexCommand, {images_[0], "--drive", "Q:", "--name", "x"}), 1);
    EXPECT_NE(err.str().find("The drive is not ready."), std::string::npos);
    // None of the failed runs left anything on the card.
    EXPECT_TRUE(filesUnder(card()).empty());
}

TEST_F(IndexCommandsTest, ListShowsWhatIsNoIndexAndWhatIsUnlisted) {
    // A .idx file whose content is not an index is shown as such, and one absent from _master is
    // marked unlisted.
    put(card() / "notes.idx", "just text\r\n");
    ASSERT_EQ(run(RunListCommand, {"--drive", "E"}), 0);
    EXPECT_EQ(out.str(), "notes.idx\tnot an index file\t(not in _master)\n");
}

// From a desktop session "Index has been created." used to come up in a box
// that kept the script waiting for a click.
TEST_F(IndexCommandsTest, TheProgramOnADesktopEndsWithoutAWindow) {
    const auto folder = root_ / "card";
    std::filesystem::create_directories(folder);
    // The UI variables are removed and DISPLAY is set, as in a desktop session; stdin is /dev/null
    // so no reply can come, and stderr joins stdout in the captured text.
    const std::string line =
        "env -u LANTERRA_UI -u QT_QPA_PLATFORM -u LANTERRA_UI_ANSWERS "
        "DISPLAY=:97 " LANTERRA_BINARY_DIR "/bin/pictavo-cli index '" +
        images_[0] + "' --drive '" + folder.string() + "' --name demo 2>&1 </dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reading to end of file keeps the child from blocking on a full pipe.
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    // WIFEXITED is false for a child ended by a signal, so it is checked before the exit code is
    // read.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // The index file may be written in either case.
    EXPECT_TRUE(std::filesystem::exists(folder / "DEMO.IDX") ||
                std::filesystem::exists(folder / "demo.idx"))
        << output;
}

// "--help" used to be taken as an option wanting a value.
TEST_F(IndexCommandsTest, EveryCommandPrintsItsUsageForHelp) {
    using Command = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);
    const std::vector<std::pair<std::string, Command>> commands = {
        {"index", RunIndexCommand},     {"delete", RunDeleteCommand},     {"list", RunListCommand},
        {"convert", RunConvertCommand}, {"settings", RunSettingsCommand},
    };
    for (const auto& [name, command] : commands) {
        // "--help" alone, and "-h" after other options, which is why "--drive", "E:" come first.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--help"}, {"--drive", "E:", "-h"}}) {
            SCOPED_TRACE(name + " " + args.back());
            EXPECT_EQ(run(command, args), 0);
            // rfind at position 0 checks that stdout begins with the usage line.
            EXPECT_EQ(out.str().rfind("usage: pictavo-cli " + name, 0), 0u) << out.str();
            EXPECT_EQ(err.str(), "");
        }
    }
    // Help touches no drive: no _master appears on e.
    EXPECT_FALSE(std::filesystem::exists(root_ / "drives" / "e" / "_master"));
}

}  // namespace
}  // namespace lanterra::pictavo

// The catalogue generator's name table: good tables become a header of named
// ids; a table the code could not trust stops the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pictavo/Resource.h"

namespace lanterra::pictavo {
namespace {

namespace stdfs = std::filesystem;

// Each test gets its own temporary folder, named after the process id and the test name, holding a
// two-id catalogue in Japanese and English that the name tables are checked against.
class MessageNames : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = stdfs::temp_directory_path() /
               ("lanterra-names-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left from an earlier run with the same folder name before the folder is
        // created again.
        stdfs::remove_all(dir_);
        stdfs::create_directories(dir_);
        write("ja.txt", "5\tkonnichiwa\n7\tsayonara\n");
        write("en.txt", "5\tHello\n7\tGood bye; [soon]\n");
    }
    void TearDown() override { stdfs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        // Binary mode writes the text byte for byte, so line endings reach the generator exactly
        // as given.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the generator on names.txt; its exit status, its messages in `log`.
    int generate(const std::string& names, std::string& log) {
        write("names.txt", names);
        // Runs the CMake script in script mode (-P) with both catalogues, the table and header
        // outputs and the name table, sending stdout and stderr into log.txt.
        const std::string command = "cmake -DJAPANESE=" + (dir_ / "ja.txt").string() +
                                    " -DENGLISH=" + (dir_ / "en.txt").string() +
                                    " -DOUTPUT=" + (dir_ / "table.cpp").string() +
                                    " -DNAMES=" + (dir_ / "names.txt").string() +
                                    " -DNAMES_OUTPUT=" + (dir_ / "ids.h").string() + " -P " +
                                    LANTERRA_SOURCE_DIR + "/cmake/GenerateCatalogue.cmake >" +
                                    (dir_ / "log.txt").string() + " 2>&1";
        // The raw status from std::system is returned, so the tests only compare it with zero.
        const int status = std::system(command.c_str());
        log = read("log.txt");
        return status;
    }

    stdfs::path dir_;
};

// Blank lines and lines starting with # are skipped. Each k-name line becomes an inline constexpr
// holding its id, with the English text in a trailing comment and semicolons and brackets kept as
// they are.
TEST_F(MessageNames, EachNameBecomesAConstantWithItsEnglishText) {
    std::string log;
    ASSERT_EQ(generate("# greetings\nkGreeting\t5\n\nkFarewell\t7\n", log), 0) << log;
    const std::string header = read("ids.h");
    EXPECT_NE(header.find("inline constexpr int32_t kGreeting = 5;  // \"Hello\"\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("inline constexpr int32_t kFarewell = 7;  // \"Good bye; [soon]\"\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("namespace lanterra::pictavo::msg {"), std::string::npos);
}

// Each case must make the script fail and must leave its reason in the log: an id missing from the
// catalogue, a name given twice, an id given two names, a name without the k prefix, a space where
// a tab is required, and a table with no names at all.
TEST_F(MessageNames, TablesTheCodeCouldNotTrustStopTheBuild) {
    const struct {
        const char* names;
        const char* why;
    } cases[] = {
        {"kGreeting\t5\nkMissing\t6\n", "has no text in the catalogue"},
        {"kGreeting\t5\nkGreeting\t7\n", "stands here twice"},
        {"kGreeting\t5\nkHello\t5\n", "has a name already"},
        {"greeting\t5\n", "expected k<Name><TAB><base id>"},
        {"kGreeting 5\n", "expected k<Name><TAB><base id>"},
        {"# nothing named\n", "no names"},
    };
    for (const auto& c : cases) {
        std::string log;
        EXPECT_NE(generate(c.names, log), 0) << c.names;
        EXPECT_NE(log.find(c.why), std::string::npos) << c.names << log;
    }
}

// Checks the generated ids against the program's own catalogue: offset 4000 gives the English
// text, and offset 0 gives some non-empty text for the same id.
TEST(MessageIds, NameTheTextsTheCodeShows) {
    EXPECT_EQ(GetText(msg::kIndexCreated, 4000), "Index has been created.");
    EXPECT_EQ(GetText(msg::kTablePageNotSaved, 4000),
              "There was an error in saving the table file.");
    EXPECT_FALSE(GetText(msg::kIndexCreated, 0).empty());
}

}  // namespace
}  // namespace lanterra::pictavo

/*
 * Runs the lanterra-reg program as a child process against a sandboxed registry root, then checks
 * its exit code, standard output and standard error. RegTool::run forks, sends the child's two
 * output streams into files under root(), execs the tool, waits for it and reads both files back.
 * writeFile places .reg inputs beside those files. The tests cover an import, show and export
 * round trip, set, show and delete, usage and failure exit codes with their messages, and that a
 * rejected import leaves the hive files byte for byte as they were.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/registry/Registry.h"
#include "platform/registry/tests/RegistrySandbox.h"

namespace lanterra::reg {
namespace {

// code stays -1 when the child did not exit normally, for example when a signal killed it.
struct ToolRun {
    int code = -1;
    std::string out, err;
};

class RegTool : public RegistrySandbox {
  protected:
    // args is taken by value because execv needs non-const char pointers, which the child takes
    // from each string's data(). The child inherits the test's environment unchanged.
    ToolRun run(std::vector<std::string> args) {
        const std::string tool = LANTERRA_BINARY_DIR "/bin/lanterra-reg";
        // Both files are truncated on every run, so one run never sees an earlier run's output.
        const auto outFile = root() / "stdout", errFile = root() / "stderr";
        pid_t pid = ::fork();
        // Child side: if execv fails, _exit(127) makes the test see exit code 127 instead of a
        // second copy of the test running on.
        if (pid == 0) {
            int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(tool.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        }
        ToolRun r;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS is only meaningful when WIFEXITED holds, so a killed child reports -1.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The files are read only after waitpid, when the child has finished writing them.
        r.out = get(outFile);
        r.err = get(errFile);
        return r;
    }

    // Binary mode keeps the \r\n line endings of kImport exactly as written.
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
        auto p = root() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

// CRLF input that uses escaped quotes, a dword, a hex value continued over two lines with a
// trailing backslash, a value set and then removed with =-, a key made and then removed with
// [-...], and an HKCR default value (@).
const std::string kImport =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra\\DevSetting\\0]\r\n"
    "\"Name\"=\"Room \\\"A\\\"\"\r\n"
    "\"Port\"=dword:00001be6\r\n"
    "\"Old\"=\"x\"\r\n"
    "\"Addr\"=hex:c0,a8,\\\r\n  00,01\r\n"
    "\"Old\"=-\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Gone]\r\n"
    "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n\r\n"
    "[HKEY_CLASSES_ROOT\\Demo.Application\\CLSID]\r\n"
    "@=\"{42}\"\r\n";

// The expected LF text: parent keys appear as empty sections, neither Old nor Gone appears, the
// hex continuation is joined onto one line, and each key ends with a blank line.
const std::string kExport =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra]\n\n"
    "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra\\DevSetting]\n\n"
    "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra\\DevSetting\\0]\n"
    "\"Name\"=\"Room \\\"A\\\"\"\n"
    "\"Port\"=dword:00001be6\n"
    "\"Addr\"=hex:c0,a8,00,01\n\n";

TEST_F(RegTool, ImportThenExportRoundTrips) {
    ToolRun r = run({"import", writeFile("in.reg", kImport).string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The HKCR part of the import is checked through the library in this process, not through the
    // tool.
    EXPECT_TRUE(classIdFromProgId("Demo.Application"));

    // The all-lowercase argument still prints the key names as they were stored.
    r = run({"show", "hkcu\\software\\orvane lanterra"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kExport);  // stored spelling, whatever the argument's case

    const auto exported = root() / "out.reg";
    ASSERT_EQ(
        run({"export", "HKEY_CURRENT_USER\\Software\\Orvane Lanterra", exported.string()}).code, 0);
    EXPECT_EQ(get(exported), kExport);

    // The export applied to an empty store gives the same subtree back.
    std::filesystem::remove_all(root() / "registry");
    ASSERT_EQ(run({"import", exported.string()}).code, 0);
    // The short root name HKCU gives the same text as HKEY_CURRENT_USER.
    EXPECT_EQ(run({"export", "HKCU\\Software\\Orvane Lanterra"}).out, kExport);
}

TEST_F(RegTool, SetShowDelete) {
    ASSERT_EQ(run({"set", "HKLM\\Software\\X", "AppPath", "sz", "C:\\Pictavo"}).code, 0);
    ASSERT_EQ(run({"set", "HKLM\\Software\\X", "Language", "dword", "0x411"}).code, 0);
    // 4294967295 is the largest DWORD and prints as ffffffff.
    ASSERT_EQ(run({"set", "HKLM\\Software\\X", "Count", "dword", "4294967295"}).code, 0);
    // "0a0B" has no commas, so its digits pair up as 0a,0b. "1,ff" below contains a comma, so the
    // lone 1 becomes the byte 01.
    ASSERT_EQ(run({"set", "HKLM\\Software\\X", "Key", "binary", "0a0B"}).code, 0);
    ASSERT_EQ(run({"set", "HKLM\\Software\\X", "Key2", "binary", "1,ff"}).code, 0);
    // "@" names the default value, which prints as @= rather than as a quoted name.
    ASSERT_EQ(run({"set", "HKLM\\Software\\X", "@", "sz", "default"}).code, 0);
    ToolRun r = run({"show", "HKLM\\Software\\X"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n"
              "\"AppPath\"=\"C:\\\\Pictavo\"\n\"Language\"=dword:00000411\n"
              "\"Count\"=dword:ffffffff\n\"Key\"=hex:0a,0b\n\"Key2\"=hex:01,ff\n@=\"default\"\n\n");

    // "language" matches the stored "Language". The second delete exits 1 because the value is
    // already gone.
    EXPECT_EQ(run({"delete", "HKLM\\Software\\X", "language"}).code, 0);
    EXPECT_EQ(run({"delete", "HKLM\\Software\\X", "language"}).code, 1);
    // Deleting the parent key also removes X, so the next show fails with "no key".
    EXPECT_EQ(run({"delete", "HKLM\\Software"}).code, 0);
    r = run({"show", "HKLM\\Software\\X"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no key"), std::string::npos) << r.err;
}

// One failing invocation: the exit code it expects and a piece of text that must appear in
// standard error.
struct BadCall {
    std::vector<std::string> args;
    int code;
    const char* message;
};

// Exit code 2 marks arguments the tool rejects before it reads any hive. Exit code 1 marks a
// failure that comes after a hive has been read or opened. 4294967296 is 2^32, one more than a
// DWORD holds; "-1" is refused by its sign; "abc" leaves the odd digit c with no comma in the
// text.
TEST_F(RegTool, ReportsErrorsWithExitCodes) {
    const BadCall calls[] = {
        {{}, 2, "usage"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"show"}, 2, "show takes"},
        {{"show", "HKXX\\Software"}, 2, "does not start with"},
        {{"show", "HKCU\\Missing"}, 1, "no key"},
        {{"set", "HKCU\\A", "n", "dword", "4294967296"}, 2, "not a DWORD"},
        {{"set", "HKCU\\A", "n", "dword", "-1"}, 2, "not a DWORD"},
        {{"set", "HKCU\\A", "n", "binary", "abc"}, 2, "not hex bytes"},
        {{"set", "HKCU\\A", "n", "qword", "1"}, 2, "unknown type"},
        {{"delete", "HKCU"}, 2, "whole root"},
        {{"import", "/nonexistent/x.reg"}, 1, "cannot read"},
    };
    for (const auto& c : calls) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A help flag in any position exits 0 and prints the usage text to standard output, even when
    // it follows a key.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"set", "--help"}, {"show", "HKCU\\A", "-h"}}) {
        ToolRun help = run(args);
        EXPECT_EQ(help.code, 0) << args.back();
        EXPECT_NE(help.out.find("import FILE.reg"), std::string::npos) << args.front();
    }
}

TEST_F(RegTool, BadImportAppliesNothing) {
    ASSERT_EQ(run({"set", "HKCU\\A", "keep", "sz", "1"}).code, 0);
    // The hive's bytes before the failing imports, to compare with afterwards.
    const std::string before = get(root() / "registry" / "HKCU.reg");
    // A syntax error late in the file, and an unknown root: nothing is applied.
    for (const std::string& text :
         {std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
                      "\"new\"=\"1\"\n\"bad\"=dword:xyz\n"),
          std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
                      "\"new\"=\"1\"\n[HKEY_USERS\\B]\n")}) {
        // In both texts the bad line is the fifth: the header, a blank line, the key, "new", and
        // then dword:xyz or [HKEY_USERS\B].
        ToolRun r = run({"import", writeFile("bad.reg", text).string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("line 5"), std::string::npos) << r.err;
        // The valid "new" on the fourth line was not written either.
        EXPECT_EQ(get(root() / "registry" / "HKCU.reg"), before);
    }
    // A damaged hive of one root stops the import before any root changes.
    std::ofstream(root() / "registry" / "HKLM.reg") << "garbage\n";
    // The HKCU edit is valid, but HKLM's hive is damaged. The import reads every root it would
    // touch before it writes any of them.
    ToolRun r = run({"import", writeFile("two.reg",
                                         "Windows Registry Editor Version 5.00\n\n"
                                         "[HKEY_CURRENT_USER\\A]\n\"new\"=\"1\"\n"
                                         "[HKEY_LOCAL_MACHINE\\A]\n")
                                   .string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot be parsed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    EXPECT_EQ(get(root() / "registry" / "HKCU.reg"), before);
    EXPECT_EQ(get(root() / "registry" / "HKLM.reg"), "garbage\n");
}

}  // namespace
}  // namespace lanterra::reg

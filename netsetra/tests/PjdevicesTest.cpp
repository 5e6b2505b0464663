// pjdevices: its checks of the command line, and the program itself against a
// sandbox list read back by a plain C program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "netsetra/PjLinkSettings.h"
#include "netsetra/include/netsetra.h"
#include "netsetra/tests/DevsetSandbox.h"
#include "netsetra/tool/DeviceArgs.h"

namespace lanterra::devset {
namespace {

// Splits on each single space with no quote handling, so "a  b" gives "a", "", "b" and a trailing
// space adds no empty word; an empty line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < line.size()) {
        const size_t space = line.find(' ', start);
        // When no space is left, space is npos, so space - start is huge and substr takes the rest
        // of the line as the last word.
        out.push_back(line.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return out;
}

// Each line must be refused by the parser, and its error text must contain the listed fragment;
// the fragment is only a part of the message, so wording around it may change.
TEST(DeviceArgs, RefusesBadValuesWithAClearReason) {
    const struct {
        const char* line;
        const char* error;  // a part of the message
    } cases[] = {
        {"add --lan 10.0.0.1 --port 0", "from 1 to 65535"},
        {"add --lan 10.0.0.1 --port 65536", "from 1 to 65535"},
        {"add --lan 10.0.0.1 --port -5", "from 1 to 65535"},
        {"add --lan 10.0.0.1 --port 80x", "from 1 to 65535"},
        {"add --lan 10.0.0.256", "256, above 255"},
        {"add --lan 300.1.1.1", "300, above 255"},
        {"add --lan 10.0.0", "four numbers"},
        {"add --lan 10.0.0.1.5", "four numbers"},
        {"add --lan 10.0.x.1", "not a number"},
        {"add --lan 10..0.1", "not a number"},
        {"add --serial COM0", "COM1 to COM256"},
        {"add --serial COM257", "COM1 to COM256"},
        {"add --serial LPT1", "COM1 to COM256"},
        {"add --serial COM1 --speed 1234", "one of 1200"},
        {"add --usb 0", "1 to 127"},
        {"add --usb 128", "1 to 127"},
        {"add --host", "needs a value"},
        {"add --host bad\thost", "blank or a control"},
        {"add --colour red", "unknown setting option \"--colour\""},
        {"add --name Hall", "add needs one of"},
        {"add --serial COM1 --lan 10.0.0.1", "only one of"},
        {"add --serial COM1 --auto-search maybe", "on or off"},
        {"edit 0", "at least one option"},
        {"edit --name x", "needs a setting number or name"},
        {"select", "needs a setting number or name"},
        {"remove 1 2", "takes no options"},
        {"frobnicate", "unknown command"},
    };
    // All cases run even after a failure, since EXPECT is used; the streamed line names the case
    // that failed.
    for (const auto& c : cases) {
        std::string error;
        // The command line goes through words, so it is split on spaces exactly as written in the
        // table.
        EXPECT_FALSE(parseDeviceCommand(words(c.line), error)) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
    }
    std::string error;
    const std::string longName(257, 'n');
    // A name of 257 characters is refused even with an otherwise valid add; the empty word list
    // below is refused as having no command at all.
    EXPECT_FALSE(parseDeviceCommand({"add", "--usb", "1", "--name", longName}, error));
    EXPECT_FALSE(parseDeviceCommand({}, error));
}

TEST(DeviceArgs, TurnsOptionsIntoFields) {
    std::string error;
    auto command = parseDeviceCommand(
        words("add --lan 010.0.0.007 --port 4352 --name Hall --auto-search on"), error);
    ASSERT_TRUE(command) << error;
    DeviceSetting s = defaultSetting();
    // changesFit is checked against the setting before applyChanges writes into it; the later
    // edits apply without that check except where a refusal is tested.
    ASSERT_TRUE(changesFit(command->changes, s, error)) << error;
    applyChanges(command->changes, s);
    EXPECT_EQ(s.SelectDevice, NETSETRA_LAN);
    EXPECT_EQ(s.LanType, 0);
    EXPECT_STREQ(s.LanAddress, "10.0.0.7");
    EXPECT_EQ(s.LanPortNo, 4352u);
    EXPECT_STREQ(s.SettingName, "Hall");
    EXPECT_EQ(s.AutoSearch, 1);

    // This edits the same s, so fields set by the add stay unless named; "com3" in lower case is
    // accepted and stored as CommPort 2.
    command = parseDeviceCommand(words("edit 0 --serial com3 --speed 9600"), error);
    ASSERT_TRUE(command) << error;
    applyChanges(command->changes, s);
    EXPECT_EQ(s.SelectDevice, NETSETRA_SERIAL);
    EXPECT_EQ(s.CommPort, 2);
    EXPECT_EQ(s.HistSpeed, 9600u);
    EXPECT_STREQ(s.LanAddress, "10.0.0.7");  // fields not named stay

    // The USB number lives in the port field, so a port for a USB setting is refused.
    command = parseDeviceCommand(words("edit 0 --usb USB4"), error);
    // "USB4" is accepted as well as a bare number, and its 4 lands in LanPortNo, as the next
    // expectation shows.
    ASSERT_TRUE(command) << error;
    applyChanges(command->changes, s);
    EXPECT_EQ(s.LanPortNo, 4u);
    // Parsing succeeds; the refusal comes only from changesFit, because s is now a USB setting and
    // --port needs a LAN one.
    command = parseDeviceCommand(words("edit 0 --port 80"), error);
    ASSERT_TRUE(command);
    EXPECT_FALSE(changesFit(command->changes, s, error));
    EXPECT_NE(error.find("LAN settings"), std::string::npos);

    // --help wins over the unknown --bogus, so a command is returned and dereferenced without a
    // check.
    EXPECT_EQ(parseDeviceCommand(words("add --bogus --help"), error)->action, Action::Help);
}

// The program in the build folder, run with the test's sandbox.
class PjdevicesProgram : public DevsetSandbox {
  protected:
    // code stays -1 when popen fails or the program did not exit normally, which no test expects.
    struct Run {
        int code = -1;
        std::string output;  // stdout and stderr
    };
    // The line goes through the shell, so quoting in arguments such as 'Desk USB' makes one
    // argument, and 2>&1 merges stderr into the captured output.
    static Run run(const std::string& program, const std::string& arguments) {
        const std::string line =
            std::string(LANTERRA_BINARY_DIR) + "/" + program + " " + arguments + " 2>&1";
        Run r;
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return r;
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
        // pclose waits for the child and returns its wait status, decoded below.
        const int status = ::pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    // Both helpers run programs from LANTERRA_BINARY_DIR with the sandbox this fixture sets up.
    static Run pjdevices(const std::string& arguments) { return run("bin/pjdevices", arguments); }
};

// Settings added by the program in child processes must be seen both by a separate C reader and by
// the library calls made in this test process.
TEST_F(PjdevicesProgram, AddedSettingsReadBackThroughThePlainHeader) {
    ASSERT_EQ(pjdevices("add --name Hall --lan 192.168.0.10 --port 4352").code, 0);
    ASSERT_EQ(pjdevices("add --serial COM2 --speed 9600").code, 0);
    ASSERT_EQ(pjdevices("add --usb 3 --display-name 'Desk USB'").code, 0);
    // The reader prints one pipe-separated line per setting in list order; a setting added without
    // --name shows "COM2" or "USB3" in the second field.
    const Run back = run("tests/netsetra_readback", "");
    EXPECT_EQ(back.code, 0);
    EXPECT_EQ(back.output,
              "0|Hall|1|0|38400|0|192.168.0.10||4352|0\n"
              "1|COM2|0|1|9600|0|...||7142|0\n"
              "2|USB3|2|0|38400|0|...||3|0\n");
    char name[NETSETRA_NAME_SIZE];
    // The display name is not in the reader's lines; it is read back here through the library for
    // setting 2.
    ASSERT_EQ(PJGetDeviceSettingName(2, name), NETSETRA_OK);
    EXPECT_STREQ(name, "Desk USB");

    // The human listing must describe each kind with its own wording and show the display name in
    // brackets.
    const Run list = pjdevices("list");
    EXPECT_EQ(list.code, 0);
    EXPECT_NE(list.output.find("LAN 192.168.0.10 port 4352"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("serial COM2 at 9600 bit/s"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("[Desk USB]"), std::string::npos) << list.output;
}

// Select, edit and remove run as separate processes, and the test process checks indices,
// selection and names between them.
TEST_F(PjdevicesProgram, SelectEditAndRemoveKeepTheListConsistent) {
    ASSERT_EQ(pjdevices("add --name A --lan 10.0.0.1").code, 0);
    ASSERT_EQ(pjdevices("add --name B --host proj.example --port 8000").code, 0);
    // A bare number is accepted for --serial as well as a COM name.
    ASSERT_EQ(pjdevices("add --name C --serial 4 --display-name Third").code, 0);

    // Selecting by name sets the filer number to C's index 2 and makes exactly one setting active.
    ASSERT_EQ(pjdevices("select C").code, 0);
    int16_t filer = -1;
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_OK);
    EXPECT_EQ(filer, 2);
    EXPECT_EQ(PJGetActiveDeviceCount(), 1);

    // Editing the host leaves the port 8000 from the add; LanType is 1 for a host here, against 0
    // for an address in the earlier test.
    ASSERT_EQ(pjdevices("edit B --host other.example --auto-search on").code, 0);
    DeviceSetting s;
    ASSERT_EQ(PJGetDeviceSetting(1, &s), NETSETRA_OK);
    EXPECT_STREQ(s.HostName, "other.example");
    EXPECT_EQ(s.LanType, 1);
    EXPECT_EQ(s.LanPortNo, 8000u);
    EXPECT_EQ(s.AutoSearch, 1);

    // Removing the first moves C up with its display name and its selection.
    ASSERT_EQ(pjdevices("remove 0").code, 0);
    // After removing index 0 the list shrinks from three to two and C moves from index 2 to 1.
    EXPECT_EQ(PJGetDeviceCount(), 2);
    ASSERT_EQ(PJGetDeviceSetting(1, &s), NETSETRA_OK);
    EXPECT_STREQ(s.SettingName, "C");
    EXPECT_EQ(s.Current, 1);
    char name[NETSETRA_NAME_SIZE];
    ASSERT_EQ(PJGetDeviceSettingName(1, name), NETSETRA_OK);
    EXPECT_STREQ(name, "Third");
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_OK);
    EXPECT_EQ(filer, 1);

    // Removing the selected setting leaves no filer number, read as -1.
    ASSERT_EQ(pjdevices("remove 1").code, 0);  // the selected one
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_OK);
    EXPECT_EQ(filer, -1);
    // select none is accepted even when nothing is selected, and leaves no active setting.
    ASSERT_EQ(pjdevices("select none").code, 0);
    EXPECT_EQ(PJGetActiveDeviceCount(), 0);
}

// Every refused request exits with 2 and leaves the hive file byte for byte as it was.
TEST_F(PjdevicesProgram, BadRequestsChangeNothing) {
    ASSERT_EQ(pjdevices("add --name A --lan 10.0.0.1").code, 0);
    // Snapshot of the hive file after the one valid add, compared after every case below.
    const std::string before = get(hiveFile());
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"add --lan 10.0.0.300", "above 255"},
        {"add --lan 10.0.0.3 --port 70000", "from 1 to 65535"},
        {"edit 5 --name x", "unknown setting 5: the list holds the settings 0 to 0"},
        {"edit Nobody --name x", "unknown setting \"Nobody\""},
        {"select 1", "unknown setting 1"},
        {"remove 99999999999", "unknown setting"},
        {"edit 0 --speed 9600", "serial settings"},
        {"list --all", "takes no options"},
        // A name is one setting's, in any case; a second one is refused.
        {"add --name a --lan 10.0.0.2", "setting 0 is named \"A\" already"},
    };
    for (const auto& c : cases) {
        // Numbers past the list, unknown names and options of the wrong kind are all refused
        // before any write.
        const Run r = pjdevices(c.arguments);
        EXPECT_EQ(r.code, 2) << c.arguments;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_EQ(get(hiveFile()), before) << c.arguments;
    }
    // --help exits with 0, unlike the refusals above.
    const Run help = pjdevices("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("Usage: pjdevices"), std::string::npos);
}

// Names match regardless of case, and a setting named "0" is reached with the name: prefix.
TEST_F(PjdevicesProgram, NamesAreMatchedInAnyCaseAndANumberNameIsReachable) {
    ASSERT_EQ(pjdevices("add --name Hall --lan 10.0.0.1").code, 0);
    // "0" is allowed as a name even though it reads as a setting number.
    ASSERT_EQ(pjdevices("add --name 0 --lan 10.0.0.2").code, 0);
    // "hALL" finds the setting stored as "Hall".
    ASSERT_EQ(pjdevices("edit hALL --port 4352").code, 0);
    DeviceSetting s;
    ASSERT_EQ(PJGetDeviceSetting(0, &s), NETSETRA_OK);
    EXPECT_EQ(s.LanPortNo, 4352u);
    // "0" is the first setting's number; name:0 is the setting named 0.
    ASSERT_EQ(pjdevices("select name:0").code, 0);
    // Index 1 is the setting named "0", so the selection went to it and not to index 0.
    ASSERT_EQ(PJGetDeviceSetting(1, &s), NETSETRA_OK);
    EXPECT_EQ(s.Current, 1);
    // Renaming onto another setting's name is refused; keeping one's own is not.
    const Run clash = pjdevices("edit name:0 --name HALL");
    EXPECT_EQ(clash.code, 2);
    EXPECT_NE(clash.output.find("setting 0 is named \"Hall\" already"), std::string::npos)
        << clash.output;
    // Renaming a setting to its own name in another case is allowed.
    EXPECT_EQ(pjdevices("edit Hall --name HALL").code, 0);
}

// A file that is no hive makes the program exit with 1, not the 2 of a refused request, and leaves
// the file untouched.
TEST_F(PjdevicesProgram, AnUnwritableListIsReportedNotHidden) {
    // The parent folders are made first so the ofstream can create the file.
    std::filesystem::create_directories(hiveFile().parent_path());
    std::ofstream(hiveFile()) << "not a hive";
    const Run r = pjdevices("add --usb 1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("settings file is corrupt"), std::string::npos) << r.output;
    EXPECT_EQ(get(hiveFile()), "not a hive");
}

// Both kinds alike: a PJLink setting is edited, chosen and removed by name,
// options take their value joined with "=", and a setting's groups follow
// it when it is renamed or removed.
TEST_F(PjdevicesProgram, PjLinkSettingsAreEditedSelectedAndRemovedLikeOurs) {
    // The password file lives in the sandbox root; its trailing newline is not stored, as "second"
    // shows below.
    const std::string password = (root_ / "pw").string();
    put(password, "first\n");
    // Options take their value after "=" or as the next word, mixed in one line.
    ASSERT_EQ(pjdevices("add --name=Stage --lan=10.0.0.1 --group floor2").code, 0);
    ASSERT_EQ(pjdevices("add --pjlink=10.0.0.9 --name Hall --password-file=" + password +
                        " --group floor2 --group east")
                  .code,
              0);
    // The password file is rewritten before the edit, so the edit reads "second" from it.
    put(password, "second\n");
    // The name is matched in another case, and "host:port" gives the PJLink setting port 4353.
    Run r =
        pjdevices("edit hall --name=BigHall --pjlink 10.0.0.8:4353 --password-file " + password);
    ASSERT_EQ(r.code, 0) << r.output;
    std::string error;
    auto pjlink = readPjLinkSettings(error);
    ASSERT_TRUE(pjlink) << error;
    ASSERT_EQ(pjlink->size(), 1u);
    // Expected fields: name, host, port, password and the active flag, false here.
    EXPECT_EQ((*pjlink)[0], (PjLinkSetting{"BigHall", "10.0.0.8", 4353, "second", false}));
    // Each group lists its members in order, and the rename to BigHall is carried into both
    // groups.
    EXPECT_EQ(pjdevices("groups").output, "floor2: Stage, BigHall\neast: BigHall\n");
    ASSERT_EQ(pjdevices("edit Stage --name Front").code, 0);
    EXPECT_EQ(pjdevices("groups").output, "floor2: Front, BigHall\neast: BigHall\n");

    // One active setting over both kinds.
    ASSERT_EQ(pjdevices("select Front").code, 0);
    // Selecting the PJLink setting clears the native selection: no active device and filer -1.
    ASSERT_EQ(pjdevices("select bighall").code, 0);
    EXPECT_EQ(PJGetActiveDeviceCount(), 0);
    int16_t filer = 0;
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_OK);
    EXPECT_EQ(filer, -1);
    // The listing marks the selected PJLink setting with "*".
    EXPECT_NE(pjdevices("list").output.find(" - * BigHall"), std::string::npos);
    // Selecting a native setting again clears the PJLink setting's active flag; pjlink is
    // dereferenced without a check.
    ASSERT_EQ(pjdevices("select 0").code, 0);
    pjlink = readPjLinkSettings(error);
    EXPECT_FALSE((*pjlink)[0].active);

    const struct {
        const char* arguments;
        const char* message;
    } refused[] = {
        {"edit BigHall --serial COM1", "is a PJLink setting: it takes --pjlink"},
        {"edit Front --no-password", "is no PJLink setting"},
        {"edit BigHall --name front", "setting 0 is named \"front\" already"},
        {"add --lan 10.0.0.2 --password-file x", "--password-file is for PJLink settings"},
        {"add --pjlink 10.0.0.2 --port 80", "a PJLink setting takes --name"},
        {"add --pjlink=", "--pjlink needs a host"},
    };
    // Each refusal exits with 2 and names its reason; the store is not compared here.
    for (const auto& c : refused) {
        r = pjdevices(c.arguments);
        EXPECT_EQ(r.code, 2) << c.arguments;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
    }

    // --no-password clears the stored password to an empty string.
    ASSERT_EQ(pjdevices("edit BigHall --no-password").code, 0);
    EXPECT_EQ(readPjLinkSettings(error)->at(0).password, "");
    ASSERT_EQ(pjdevices("remove BigHall").code, 0);
    // With both settings removed, no group is left and the groups output is empty.
    ASSERT_EQ(pjdevices("remove Front").code, 0);
    EXPECT_EQ(pjdevices("groups").output, "");
}

// What export writes, import stores again as it was: both kinds, groups,
// display names, serial speeds and PJLink passwords (kept out of the file).
TEST_F(PjdevicesProgram, ExportThenImportGivesTheSameSettings) {
    const std::string password = (root_ / "pw").string();
    // The password written here must reach the store and come back through import, but never
    // appear in an export file.
    put(password, "s3cret\n");
    ASSERT_EQ(pjdevices("add --name Stage --lan 10.0.0.5 --port 7143 --group floor2").code, 0);
    // The display name holds a comma, which both export formats must carry back unchanged.
    ASSERT_EQ(pjdevices("add --serial COM3 --speed 9600 --display-name 'Desk, one'").code, 0);
    ASSERT_EQ(pjdevices("add --host proj.example --auto-search on --group floor2").code, 0);
    ASSERT_EQ(pjdevices("add --pjlink 10.0.0.9:4353 --name Hall --password-file " + password +
                        " --group floor2 --group east")
                  .code,
              0);
    // The JSON listing taken now is the reference that every import below must reproduce exactly.
    const Run before = pjdevices("list --json");
    ASSERT_EQ(before.code, 0);
    for (const char* name : {"rooms.json", "rooms.csv"}) {
        SCOPED_TRACE(name);
        const std::string file = (root_ / name).string();
        Run r = pjdevices("export " + file);
        ASSERT_EQ(r.code, 0) << r.output;
        // The password must not appear in the exported file itself.
        EXPECT_EQ(get(file).find("s3cret"), std::string::npos);
        // Passwords go to rooms-passwords beside the export, the same path for both formats; only
        // the permission bits are compared, and they must be 0700.
        const auto passwords = root_ / "rooms-passwords";
        EXPECT_EQ(std::filesystem::status(passwords).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);

        // Into a store that holds them already: refused row by row, nothing stored.
        const std::string stored = get(hiveFile());
        // Every imported name is taken already, so import exits with 2, names file and line, and
        // the hive stays byte for byte.
        r = pjdevices("import " + file);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.output.find(file + ": line 2: a stored setting is named \"Stage\" already"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(get(hiveFile()), stored);

        // With --replace the stored list is replaced by the file, and the listing and the password
        // come back as before.
        r = pjdevices("import " + file + " --replace");
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(pjdevices("list --json").output, before.output);
        std::string error;
        EXPECT_EQ(readPjLinkSettings(error)->at(0).password, "s3cret");
    }
}

// A bad row anywhere leaves the store as it was: the import is whole or nothing.
TEST_F(PjdevicesProgram, AnImportWithABadRowStoresNothing) {
    // One valid row and one bad row: nothing is stored and the hive is unchanged.
    ASSERT_EQ(pjdevices("add --name Stage --lan 10.0.0.5").code, 0);
    const std::string before = get(hiveFile());
    const std::string file = (root_ / "new.csv").string();
    put(file,
        "name,protocol,address,port,groups\n"
        "Front,quorvex,10.0.0.6,,floor2\n"
        "Back,pjlink,10.0.0.7,65536,floor2\n");
    const Run r = pjdevices("import " + file);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("line 3: the port must be a number from 1 to 65535"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("nothing was imported"), std::string::npos);
    EXPECT_EQ(get(hiveFile()), before);
    // A .txt file and a file that does not exist are both refused with 2.
    EXPECT_EQ(pjdevices("import " + (root_ / "new.txt").string()).code, 2);
    EXPECT_EQ(pjdevices("import " + (root_ / "missing.csv").string()).code, 2);
}

// A settings file that cannot be parsed is named as corrupt with its path by
// every command, is never taken for an empty list, and is never written.
TEST_F(PjdevicesProgram, ACorruptSettingsFileIsSaidToBeCorrupt) {
    // With garbage in the hive file, every command, reads included, must exit with 1 and name the
    // file's path as corrupt.
    std::filesystem::create_directories(hiveFile().parent_path());
    std::ofstream(hiveFile()) << "not a hive";
    const std::string file = (root_ / "rooms.json").string();
    // "[]" is an empty list, so an import of it fails only because of the hive file.
    put(file, "[]\n");
    for (const std::string& arguments :
         std::vector<std::string>{"list", "list --json", "edit Hall --name X", "select Hall",
                                  "remove Hall", "groups", "group floor2 --add Hall", "add --usb 1",
                                  "add --pjlink 10.0.0.1", "export " + file, "import " + file}) {
        const Run r = pjdevices(arguments);
        EXPECT_EQ(r.code, 1) << arguments;
        EXPECT_NE(r.output.find("settings file is corrupt"), std::string::npos)
            << arguments << ": " << r.output;
        EXPECT_NE(r.output.find(hiveFile().string()), std::string::npos) << r.output;
        // A corrupt file must never be listed as an empty one.
        EXPECT_EQ(r.output.find("No device settings"), std::string::npos) << arguments;
        EXPECT_EQ(get(hiveFile()), "not a hive");
    }
}

}  // namespace
}  // namespace lanterra::devset

// The rows of an import file: every row is held to the rules of pjdevices
// add, a refused row names its line, and nothing is taken from a file with
// one refused row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netsetra/tool/DeviceFile.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::devset {
namespace {

// A fixture whose sandbox folder holds the password file hall.pw. Rows can name it relative to the
// folder of the import.
class DeviceFileRows : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        folder_ = root_;
        // The line end is written so the test shows that only the first line, without its line
        // end, becomes the password.
        std::ofstream(folder_ / "hall.pw") << "s3cret\n";
    }

    // What an import of text would store, or its errors joined by newlines.
    std::optional<StoredDevices> import(const std::string& text, FileFormat format,
                                        std::string& errors, const StoredDevices& stored = {}) {
        // The parse and the check share one error list, so their messages come out together.
        // checkImport runs only when parsing succeeded, and false means the import does not
        // replace what is stored.
        std::vector<std::string> list;
        auto rows = readDeviceRows(text, format, list);
        std::optional<StoredDevices> out;
        if (rows) out = checkImport(*rows, folder_, stored, false, list);
        for (const auto& e : list) errors += e + "\n";
        return out;
    }

    std::filesystem::path folder_;
};

constexpr const char* kHeader =
    "name,protocol,address,port,speed,auto_search,display_name,"
    "password_file,groups\n";

TEST_F(DeviceFileRows, EachCsvRowIsCheckedAndARefusedOneNamesItsLine) {
    const struct {
        const char* row;    // the line after the header
        const char* error;  // "" when the row is taken
    } cases[] = {
        {"Hall,quorvex,192.168.0.10,4352,,on,Main hall,,floor2", ""},
        {"Desk,,COM2,,9600,,,,", ""},
        {",quorvex,USB3,,,,,,", ""},
        {"Office,QUORVEX,proj.example,,,,,,", ""},
        {"Beamer,pjlink,10.0.0.9,4353,,,,hall.pw,floor2;east", ""},
        {"Hall,quorvex,10.0.0.1,70000,,,,,", "line 2: the port must be a number from 1 to 65535"},
        {"Hall,quorvex,10.0.0.300,,,,,,", "line 2: the LAN address \"10.0.0.300\""},
        {"Hall,quorvex,COM2,7142,,,,,", "line 2: a port is for LAN settings"},
        {"Hall,quorvex,10.0.0.1,,9600,,,,", "line 2: a speed is for serial settings"},
        {"Hall,quorvex,COM2,,1234,,,,", "line 2: the serial speed must be one of"},
        {"Hall,quorvex,10.0.0.1,,,maybe,,,", "line 2: --auto-search takes on or off"},
        {"Hall,quorvex,,,,,,,", "line 2: the address is empty"},
        {"Hall,telnet,10.0.0.1,,,,,,", "line 2: the protocol must be quorvex or pjlink"},
        {"Hall,quorvex,10.0.0.1,,,,,hall.pw,", "line 2: a password file is for PJLink"},
        {"Hall,pjlink,10.0.0.1,,,,,missing.pw,", "line 2: the password file"},
        {"Hall,pjlink,10.0.0.1,,,,Big,,", "line 2: speed, auto_search and display_name"},
        {"Hall,pjlink,bad host,,,,,,", "line 2: the address must be a host"},
        {"Hall,pjlink,10.0.0.1,0,,,,,", "line 2: the port must be a number from 1 to 65535"},
        {"Hall,quorvex,10.0.0.1,,,,,,,extra", "line 2: more fields than the first line names"},
        {"\"Hall\nEast\",quorvex,10.0.0.1,,,,,,", "line 2: the name holds a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::string errors;
        const auto added = import(std::string(kHeader) + c.row + "\n", FileFormat::Csv, errors);
        // An empty expected error marks a row that must be accepted.
        if (*c.error == '\0') {
            ASSERT_TRUE(added) << errors;
            EXPECT_EQ(added->own.size() + added->pjlink.size(), 1u);
        } else {
            EXPECT_FALSE(added);
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
}

// The lowercase "com2" becomes a serial setting with CommPort 1, since ports are 0-based. A PJLink
// row without a port gets the default port. The groups " floor2 ; east" are split on ';' and
// trimmed, and members are listed in row order.
TEST_F(DeviceFileRows, RowsBecomeSettingsOfTheirKindWithTheirGroups) {
    std::string errors;
    const auto added = import(std::string(kHeader) +
                                  "Hall,quorvex,192.168.0.10,4352,,on,Main hall,,floor2\n"
                                  "Desk,,com2,,9600,,,,\n"
                                  "Beamer,pjlink,10.0.0.9,,,,,hall.pw, floor2 ; east\n",
                              FileFormat::Csv, errors);
    ASSERT_TRUE(added) << errors;
    ASSERT_EQ(added->own.size(), 2u);
    const DeviceSetting& hall = added->own[0].record;
    EXPECT_STREQ(hall.SettingName, "Hall");
    EXPECT_EQ(hall.SelectDevice, NETSETRA_LAN);
    EXPECT_STREQ(hall.LanAddress, "192.168.0.10");
    EXPECT_EQ(hall.LanPortNo, 4352u);
    EXPECT_EQ(hall.AutoSearch, 1);
    EXPECT_EQ(added->own[0].displayName, "Main hall");
    EXPECT_EQ(added->own[1].record.SelectDevice, NETSETRA_SERIAL);
    EXPECT_EQ(added->own[1].record.CommPort, 1);
    EXPECT_EQ(added->own[1].record.HistSpeed, 9600u);
    ASSERT_EQ(added->pjlink.size(), 1u);
    EXPECT_EQ(added->pjlink[0].host, "10.0.0.9");
    EXPECT_EQ(added->pjlink[0].port, kPjLinkDefaultPort);
    EXPECT_EQ(added->pjlink[0].password, "s3cret");  // found beside the imported file
    EXPECT_EQ(added->groups,
              (std::vector<DeviceGroup>{{"floor2", {"Hall", "Beamer"}}, {"east", {"Beamer"}}}));
}

// A quoted field may hold commas and line breaks: the lines after it are
// still counted right, and every refused row is named, not the first alone.
TEST_F(DeviceFileRows, LinesAreCountedAcrossQuotedBreaksAndEveryBadRowIsNamed) {
    std::string errors;
    const auto added = import(std::string(kHeader) +
                                  "Hall,quorvex,10.0.0.1,,,,\"Main, hall\nwest side\",,\n"
                                  "\n"
                                  "Desk,quorvex,10.0.0.2,99999,,,,,\n"
                                  "hall,pjlink,10.0.0.3,,,,,,\n",
                              FileFormat::Csv, errors);
    EXPECT_FALSE(added);
    EXPECT_NE(errors.find("line 5: the port must be"), std::string::npos) << errors;
    EXPECT_NE(errors.find("line 6: the name \"hall\" is on line 2 already"), std::string::npos)
        << errors;

    // A quote that is never closed is reported at the line where its row begins.
    errors.clear();
    EXPECT_FALSE(
        import(std::string(kHeader) + "\"Hall,quorvex,10.0.0.1\n", FileFormat::Csv, errors));
    EXPECT_NE(errors.find("line 2: a quoted field is not closed"), std::string::npos) << errors;
    errors.clear();
    EXPECT_FALSE(import("name,adress\nHall,10.0.0.1\n", FileFormat::Csv, errors));
    EXPECT_NE(errors.find("line 1: unknown column \"adress\""), std::string::npos) << errors;
}

TEST_F(DeviceFileRows, JsonRowsNameTheirLines) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[\n {\"name\":\"A\",\"address\":\"10.0.0.1\"},\n {\"name\":\"B\",\"address\":\"x y\"}\n]",
         "line 3: the host name \"x y\" holds a blank"},
        {"[\n {\"name\":\"A\",\"address\":\"10.0.0.1\",\n  \"port\":\"80x\"}\n]",
         "line 2: the port must be a number"},
        {"[\n {\"name\":\"A\",\"address\":\"10.0.0.1\",\"port\":-1}\n]",
         "line 2: the port must be a number from 1 to 65535, not \"-1\""},
        {"[\n {\"name\":\"A\",\"adress\":\"10.0.0.1\"}\n]", "line 2: unknown field \"adress\""},
        {"[\n {\"name\":\"A\",\"address\":\"10.0.0.1\",\"groups\":\"floor2\"}\n]",
         "line 2: groups must be an array of names"},
        {"[\n {\"name\":\"A{\",\"address\":\"10.0.0.1\"},\n 7\n]",
         "line 3: each setting must be an object"},
        {"{\"name\":\"A\"}", "line 1: the file must hold an array"},
        {"[{\"name\":", "the file is no JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string errors;
        EXPECT_FALSE(import(c.text, FileFormat::Json, errors));
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
}

// A stored PJLink "Hall" blocks an own "HALL", because names are compared without case across both
// kinds. With replace set to true, the same rows pass.
TEST_F(DeviceFileRows, ANameStoredAlreadyIsRefusedUnlessTheImportReplacesAll) {
    StoredDevices stored;
    stored.pjlink.push_back({"Hall", "10.0.0.9", kPjLinkDefaultPort, "", false});
    const std::string text = std::string(kHeader) + "HALL,quorvex,10.0.0.1,,,,,,\n";
    std::string errors;
    EXPECT_FALSE(import(text, FileFormat::Csv, errors, stored));
    EXPECT_NE(errors.find("line 2: a stored setting is named \"HALL\" already"), std::string::npos)
        << errors;
    std::vector<std::string> list;
    const auto rows = readDeviceRows(text, FileFormat::Csv, list);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(checkImport(*rows, folder_, stored, true, list));
}

// The extension is matched without case. Any other extension is refused, with a message naming the
// two accepted ones.
TEST(DeviceFileFormat, TheExtensionChoosesTheFormat) {
    std::string error;
    EXPECT_EQ(fileFormatOf("rooms.JSON", error), FileFormat::Json);
    EXPECT_EQ(fileFormatOf("/tmp/rooms.csv", error), FileFormat::Csv);
    EXPECT_FALSE(fileFormatOf("rooms.txt", error));
    EXPECT_NE(error.find("must end in .json or .csv"), std::string::npos);
}

// Whatever the export writes, the import reads back to the same rows, in
// both forms, fields with commas, quotes and blanks included.
TEST(DeviceFileRoundTrip, WrittenRowsReadBackAlike) {
    // This row holds a comma, quotes, leading and trailing blanks and a group name with a blank,
    // so the writer's quoting is tested in both formats. Line numbers are checked and then cleared
    // before comparing, because written rows carry none.
    DeviceRow odd;
    odd.name = "Hall, \"east\" ";
    odd.address = "10.0.0.1";
    odd.port = "7142";
    odd.autoSearch = "on";
    odd.displayName = " Main hall";
    odd.groups = {"floor 2", "east"};
    DeviceRow pj;
    pj.name = "Beamer";
    pj.protocol = kPjLinkProtocol;
    pj.address = "proj.example";
    pj.port = "4352";
    pj.passwordFile = "rooms-passwords/2-Beamer.txt";
    for (const FileFormat format : {FileFormat::Json, FileFormat::Csv}) {
        std::string error;
        const auto text = writeDeviceRows({odd, pj}, format, error);
        ASSERT_TRUE(text) << error;
        std::vector<std::string> errors;
        auto rows = readDeviceRows(*text, format, errors);
        ASSERT_TRUE(rows) << *text;
        ASSERT_EQ(rows->size(), 2u);
        EXPECT_EQ((*rows)[0].line, 2);
        EXPECT_EQ((*rows)[1].line, 3);
        for (auto& row : *rows) row.line = 0;
        EXPECT_EQ((*rows)[0], odd) << *text;
        EXPECT_EQ((*rows)[1], pj) << *text;
    }
    std::string error;
    // In CSV, groups are separated by ';'. A group name holding one cannot be exported as CSV, and
    // the error points to JSON instead.
    DeviceRow semicolon = pj;
    semicolon.groups = {"a;b"};
    EXPECT_FALSE(writeDeviceRows({semicolon}, FileFormat::Csv, error));
    EXPECT_NE(error.find("export it as .json"), std::string::npos);
}

}  // namespace
}  // namespace lanterra::devset

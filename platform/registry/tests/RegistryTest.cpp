/*
 * Tests the file-backed Registry store, with a fresh sandbox per test so every hive file starts
 * missing. It covers values written and read back through the hive file, deletion of keys and
 * values, refused names, file modes and write-by-rename, the handling of a damaged hive, ProgID
 * lookup over the class registry and installed programs, and two forked processes writing one key
 * at once. Separate Registry objects and processes on one root see each other's changes because
 * every call goes through the hive file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/RegistrySandbox.h"

namespace lanterra::reg {
namespace {

// Plants a hive file that the store did not write, creating its folder first.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Keeps only the permission bits, setuid, setgid and sticky included, and drops the file-type
// bits, so the result compares directly with 0700 or 0600.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

class RegistryStore : public RegistrySandbox {};

TEST_F(RegistryStore, WritesReadsAndEnumerates) {
    Registry reg = Registry::forRoot(Root::CurrentUser);
    EXPECT_EQ(reg.file(), fs::registryFolder() / "HKCU.reg");
    EXPECT_FALSE(reg.keyExists("Software"));  // no file yet: an empty hive

    ASSERT_EQ(reg.setString("Software\\Orvane Lanterra\\DevSetting", "Name", "Room 1"), Status::Ok);
    // The path in another case reaches the same key, so DevSetting ends with three values.
    ASSERT_EQ(reg.setDword("software\\orvane lanterra\\devsetting", "Count", 3), Status::Ok);
    ASSERT_EQ(reg.setBinary("Software\\Orvane Lanterra\\DevSetting", "Raw", {1, 0, 0xFF}),
              Status::Ok);
    ASSERT_EQ(reg.createKey("Software\\Orvane Lanterra\\B"), Status::Ok);
    // B is created before A, and subkeys lists names in creation order, not sorted: DevSetting, B,
    // A.
    ASSERT_EQ(reg.createKey("Software\\Orvane Lanterra\\A"), Status::Ok);
    // "NAME" replaces the value "Name" in place: the spelling "Name" and its first position stay,
    // as the checks below show.
    ASSERT_EQ(reg.setString("Software\\Orvane Lanterra\\DevSetting", "NAME", "Room 2"), Status::Ok);

    Value v;
    ASSERT_EQ(reg.getValue("SOFTWARE\\Orvane Lanterra\\DevSetting", "name", v), Status::Ok);
    EXPECT_EQ(v.name, "Name");
    EXPECT_EQ(v.asString(), "Room 2");
    ASSERT_EQ(reg.getValue("Software\\Orvane Lanterra\\DevSetting", "Count", v), Status::Ok);
    EXPECT_EQ(v.type, ValueType::Dword);
    EXPECT_EQ(v.asDword(), 3u);

    std::vector<Value> values;
    ASSERT_EQ(reg.values("Software\\Orvane Lanterra\\DevSetting", values), Status::Ok);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "Name");
    EXPECT_EQ(values[1].name, "Count");
    EXPECT_EQ(values[2].data, (std::vector<uint8_t>{1, 0, 0xFF}));

    std::vector<std::string> names;
    ASSERT_EQ(reg.subkeys("Software\\Orvane Lanterra", names), Status::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"DevSetting", "B", "A"}));

    EXPECT_EQ(reg.getValue("Software\\Orvane Lanterra\\DevSetting", "Missing", v),
              Status::NotFound);
    EXPECT_EQ(reg.getValue("Software\\Nowhere", "Name", v), Status::NotFound);
    EXPECT_EQ(reg.subkeys("Software\\Nowhere", names), Status::NotFound);
    EXPECT_EQ(reg.values("Software\\Nowhere", values), Status::NotFound);

    // Another root is another file.
    EXPECT_FALSE(Registry::forRoot(Root::LocalMachine).keyExists("Software"));
}

TEST_F(RegistryStore, DeletesKeysWithSubtreeAndValues) {
    Registry reg = Registry::forRoot(Root::CurrentUser);
    ASSERT_EQ(reg.setDword("A\\B\\C", "x", 1), Status::Ok);
    ASSERT_EQ(reg.setDword("A\\B", "y", 2), Status::Ok);
    ASSERT_EQ(reg.setDword("A", "z", 3), Status::Ok);

    // deleteValue ignores case; the second call finds nothing, and so does a missing key.
    EXPECT_EQ(reg.deleteValue("a", "Z"), Status::Ok);
    EXPECT_EQ(reg.deleteValue("a", "Z"), Status::NotFound);
    EXPECT_EQ(reg.deleteValue("missing", "Z"), Status::NotFound);
    EXPECT_EQ(reg.deleteKey("a\\b"), Status::Ok);
    EXPECT_FALSE(reg.keyExists("A\\B\\C"));
    EXPECT_FALSE(reg.keyExists("A\\B"));
    EXPECT_TRUE(reg.keyExists("A"));
    EXPECT_EQ(reg.deleteKey("A\\B"), Status::NotFound);
    EXPECT_FALSE(reg.lastError().empty());
    // The empty path names the root itself, which is refused, and A survives.
    EXPECT_EQ(reg.deleteKey(""), Status::BadName);
    EXPECT_TRUE(reg.keyExists("A"));
}

TEST_F(RegistryStore, RefusesNamesTheTextCannotHold) {
    Registry reg = Registry::forRoot(Root::CurrentUser);
    // An LF in a key name, a NUL inside a value name, and a CR in a key added directly by an
    // update are all refused. The update case shows that the changed hive is checked, not only the
    // call's arguments.
    EXPECT_EQ(reg.createKey("A\nB"), Status::BadName);
    EXPECT_EQ(reg.setDword("A", std::string("x\0y", 3), 1), Status::BadName);
    EXPECT_EQ(reg.update([](Hive& h) {
        h.root.create("ok").subkeys.push_back(Key{"bad\r", {}, {}});
        return true;
    }),
              Status::BadName);
    // Each refusal came before any write, so the hive file was never created.
    EXPECT_FALSE(std::filesystem::exists(reg.file()));
    // Text with any other byte, CR and LF included, is kept exactly.
    const std::string text = "line 1\r\nline 2\n\"quoted\" \\ \xC3\xA9\x01";
    ASSERT_EQ(reg.setString("A", "T", text), Status::Ok);
    Value v;
    ASSERT_EQ(reg.getValue("A", "T", v), Status::Ok);
    EXPECT_EQ(v.asString(), text);
}

TEST_F(RegistryStore, FilesArePrivateAndWrittenByRename) {
    Registry reg = Registry::forRoot(Root::LocalMachine);
    ASSERT_EQ(reg.setString("Software", "AppPath", "C:\\X"), Status::Ok);
    EXPECT_EQ(modeOf(fs::registryFolder()), 0700u);
    EXPECT_EQ(modeOf(reg.file()), 0600u);
    // Only the hive and its lock file: no temporary left behind.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(fs::registryFolder()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The lock file stays beside the hive. The temporary file has been renamed over the hive, so
    // none is left.
    EXPECT_EQ(names, (std::vector<std::string>{"HKLM.reg", "HKLM.reg.lock"}));

    // An abandoned or empty change writes nothing.
    auto before = std::filesystem::last_write_time(reg.file());
    auto inode = [&] {
        struct stat st {};
        ::stat(reg.file().c_str(), &st);
        return st.st_ino;
    };
    // A rename replaces the inode, so an unchanged inode and modification time show that no write
    // happened.
    auto ino = inode();
    EXPECT_EQ(reg.update([](Hive& h) {
        h.root.create("Dropped");
        return false;
    }),
              Status::Ok);
    // "software" names the existing Software key, so the hive is unchanged and nothing is written.
    EXPECT_EQ(reg.createKey("software"), Status::Ok);
    EXPECT_EQ(inode(), ino);
    EXPECT_EQ(std::filesystem::last_write_time(reg.file()), before);
    EXPECT_FALSE(reg.keyExists("Dropped"));
}

TEST_F(RegistryStore, DamagedHiveIsReportedAndNeverWritten) {
    Registry reg = Registry::forRoot(Root::CurrentUser);
    const std::string damaged =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:zz\n";
    writeBytes(reg.file(), damaged);

    Value v;
    Status s = Status::Ok;
    EXPECT_FALSE(reg.keyExists("A", &s));
    EXPECT_EQ(s, Status::BadHive);
    EXPECT_EQ(reg.getValue("A", "x", v), Status::BadHive);
    // lastError names both the line of the fault and the hive file.
    EXPECT_NE(reg.lastError().find("line 4"), std::string::npos) << reg.lastError();
    EXPECT_NE(reg.lastError().find("HKCU.reg"), std::string::npos) << reg.lastError();
    EXPECT_EQ(reg.setDword("A", "x", 1), Status::BadHive);
    EXPECT_EQ(reg.createKey("B"), Status::BadHive);
    EXPECT_EQ(reg.deleteKey("A"), Status::BadHive);
    EXPECT_EQ(reg.deleteValue("A", "x"), Status::BadHive);
    // Four refused changes later, the file bytes are still exactly what was planted.
    EXPECT_EQ(get(reg.file()), damaged);
    EXPECT_STRNE(statusText(Status::BadHive), "");

    // A hive of another root is damaged too for this store.
    writeBytes(reg.file(), "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n");
    EXPECT_EQ(reg.setDword("A", "x", 1), Status::BadHive);
}

TEST_F(RegistryStore, ClassIdFromProgId) {
    Registry hkcr = Registry::forRoot(Root::ClassesRoot);
    ASSERT_EQ(hkcr.setString("Demo.Application\\CLSID", "", "{1234}"), Status::Ok);
    ASSERT_EQ(hkcr.createKey("NoDefault.Application\\CLSID"), Status::Ok);
    ASSERT_EQ(hkcr.setString("NoClass.Application", "", "text"), Status::Ok);

    std::string clsid;
    EXPECT_TRUE(classIdFromProgId("demo.application", &clsid));
    EXPECT_EQ(clsid, "{1234}");
    // A CLSID subkey without a default value still counts as registered, and clsid is set to an
    // empty string.
    EXPECT_TRUE(classIdFromProgId("NoDefault.Application", &clsid));
    EXPECT_EQ(clsid, "");
    EXPECT_FALSE(classIdFromProgId("NoClass.Application", &clsid));
    EXPECT_FALSE(classIdFromProgId("Missing.Application"));
    EXPECT_FALSE(classIdFromProgId(""));
    // A name with a separator is not registered, even though it spells a path to an existing key.
    EXPECT_FALSE(classIdFromProgId("Demo.Application\\CLSID"));
}

// LibreOffice is installed without writing its class into the user's class
// registry: its ProgID counts as registered while soffice is found, and an
// entry in the class registry still decides.
TEST_F(RegistryStore, InstalledProgramServesTheClassTheRegistryLacks) {
    const auto program = root() / "bin" / "soffice";
    writeBytes(program, "#!/bin/sh\n");
    std::filesystem::create_directories(root() / "folder" / "soffice");
    struct Case {
        const char* what;
        std::string soffice;  // LANTERRA_SOFFICE
        mode_t mode;
        bool found;
    } cases[] = {
        {"an executable program", program.string(), 0755, true},
        {"a file that cannot run", program.string(), 0644, false},
        {"a missing program", (root() / "none" / "soffice").string(), 0755, false},
        {"a folder of that name", (root() / "folder" / "soffice").string(), 0755, false},
        {"looked up on PATH", "soffice", 0755, true},
        {"not on PATH", "no-such-office", 0755, false},
    };
    // The sandbox bin comes first on PATH, so the bare name "soffice" resolves to the planted
    // program.
    setEnv("PATH", (root() / "bin").string() + ":/usr/bin:/bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setEnv("LANTERRA_SOFFICE", c.soffice);
        ::chmod(program.c_str(), c.mode);
        std::string clsid;
        EXPECT_EQ(classIdFromProgId("com.sun.star.ServiceManager", &clsid), c.found);
        // clsid is filled only when the class is found, and the ProgID matches in any case.
        EXPECT_EQ(clsid.empty(), !c.found);
        EXPECT_EQ(installedClassFound("COM.SUN.STAR.SERVICEMANAGER") != nullptr, c.found);
        // The class registry alone never has the entry here: the class is found only through the
        // installed program.
        EXPECT_FALSE(classIdInClassRegistry("com.sun.star.ServiceManager"));
    }

    // Only the classes of installed programs: nothing else is made up.
    setEnv("LANTERRA_SOFFICE", program.string());
    ::chmod(program.c_str(), 0755);
    EXPECT_FALSE(classIdFromProgId("PowerPoint.Application.12"));
    EXPECT_EQ(installedClass("PowerPoint.Application.12"), nullptr);

    Registry hkcr = Registry::forRoot(Root::ClassesRoot);
    // Once the class registry has an entry, its CLSID is returned rather than the installed
    // class's.
    ASSERT_EQ(hkcr.setString("com.sun.star.ServiceManager\\CLSID", "", "{OWN}"), Status::Ok);
    std::string clsid;
    EXPECT_TRUE(classIdFromProgId("com.sun.star.ServiceManager", &clsid));
    EXPECT_EQ(clsid, "{OWN}");
}

// Two processes adding values to one key at the same time: every value lands.
TEST_F(RegistryStore, TwoProcessesLoseNoWrite) {
    constexpr int kPerProcess = 200;
    Registry reg = Registry::forRoot(Root::CurrentUser);
    ASSERT_EQ(reg.createKey("Shared"), Status::Ok);
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        // Each child opens its own store and exits with _exit, so no atexit handlers run and no
        // stdio buffers inherited from the parent are flushed. Exit code 1 marks a failed write.
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            Registry mine = Registry::forRoot(Root::CurrentUser);
            for (int i = 0; i < kPerProcess; ++i)
                if (mine.setDword("Shared", "p" + std::to_string(p) + "_" + std::to_string(i),
                                  static_cast<uint32_t>(i)) != Status::Ok)
                    ::_exit(1);
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<Value> values;
    ASSERT_EQ(reg.values("Shared", values), Status::Ok);
    // Exactly 400 values. An update lost between one process reading the hive and renaming over it
    // would drop the other process's values.
    EXPECT_EQ(values.size(), 2u * kPerProcess);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i) {
            Value v;
            ASSERT_EQ(reg.getValue("Shared", "p" + std::to_string(p) + "_" + std::to_string(i), v),
                      Status::Ok);
            EXPECT_EQ(v.asDword(), static_cast<uint32_t>(i));
        }
}

}  // namespace
}  // namespace lanterra::reg

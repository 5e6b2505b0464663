// The hive store: the registry roots as text hive files in the .reg format
// (REGEDIT5). Key and value names are case-insensitive and case-preserving;
// values keep the order in which they were first written.
//
// Every change is a read-modify-write of the whole hive under an exclusive
// lock on the hive file, written to a temporary file, synced and renamed over
// it, so two processes changing one hive lose no write. Readers take a shared
// lock. A hive that cannot be parsed is reported and never overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::reg {

enum class Root { LocalMachine, CurrentUser, ClassesRoot };

// Windows value type numbers.
enum class ValueType : uint32_t { Sz = 1, Binary = 3, Dword = 4 };

enum class Status {
    Ok = 0,
    NotFound,  // key or value missing
    BadHive,   // the hive file cannot be parsed; it is left as it is
    IoError,   // the hive file cannot be read, locked or written
    WrongType,
    BadName,  // a key or value name the hive text cannot hold, or the root itself
};

const char* statusText(Status s);

struct Value {
    std::string name;  // "" is the default value ("@" in .reg text)
    ValueType type = ValueType::Sz;
    std::vector<uint8_t> data;  // REG_SZ: the text and its terminating NUL

    static Value string(std::string name, std::string_view text);
    static Value dword(std::string name, uint32_t v);
    static Value binary(std::string name, std::vector<uint8_t> bytes);
    std::string asString() const;                   // text up to the first NUL
    uint32_t asDword() const;                       // little-endian, 0 if shorter than 4 bytes
    bool operator==(const Value&) const = default;  // exact: names compared with their case
};

// One key of a parsed hive, with its subkeys in the order they were created.
struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<Key> subkeys;

    Key* child(std::string_view name);  // case-insensitive, nullptr if absent
    const Key* child(std::string_view name) const;
    Value* value(std::string_view name);
    const Value* value(std::string_view name) const;
    // Path below this key, "\"-separated ("Software\Orvane Lanterra\DevSetting").
    Key* find(std::string_view path);
    const Key* find(std::string_view path) const;
    Key& create(std::string_view path);  // creates missing keys on the way
    bool remove(std::string_view path);  // removes the key and its subtree
    void set(Value v);                   // replaces a value of the same name in place
    bool removeValue(std::string_view name);
    bool operator==(const Key&) const = default;
};

// A whole hive: the root key (its name is the root's .reg name).
struct Hive {
    Key root;
    bool operator==(const Hive&) const = default;
};

// .reg text both ways. parse fails (nullopt, with a message) on text that is
// not a REGEDIT5 file; rootName checks the key lines ("HKEY_CURRENT_USER").
std::optional<Hive> parseRegText(std::string_view text, std::string_view rootName,
                                 std::string* error = nullptr);
std::string formatRegText(const Hive& hive);

class Registry {
  public:
    // A store over one hive file; the file need not exist yet.
    Registry(std::filesystem::path hiveFile, std::string rootName);
    // The store of a root under fs::registryFolder(): HKLM.reg, HKCU.reg, HKCR.reg.
    static Registry forRoot(Root root);

    const std::filesystem::path& file() const { return file_; }

    bool keyExists(std::string_view key, Status* status = nullptr) const;
    Status createKey(std::string_view key);
    Status getValue(std::string_view key, std::string_view name, Value& out) const;
    Status setValue(std::string_view key, Value v);  // creates the key
    Status setString(std::string_view key, std::string name, std::string_view text);
    Status setDword(std::string_view key, std::string name, uint32_t v);
    Status setBinary(std::string_view key, std::string name, std::vector<uint8_t> bytes);
    Status deleteValue(std::string_view key, std::string_view name);
    Status deleteKey(std::string_view key);  // with its subtree
    Status subkeys(std::string_view key, std::vector<std::string>& out) const;
    Status values(std::string_view key, std::vector<Value>& out) const;

    // Reads the hive under a shared lock (a missing file is an empty hive).
    Status read(Hive& out) const;
    // One atomic read-modify-write under the exclusive lock. change returns
    // false to abandon the change (nothing is written).
    Status update(const std::function<bool(Hive&)>& change);

    // What went wrong in the last call that failed (the parse error with its
    // line number, or the system error); empty after a call that succeeded.
    const std::string& lastError() const { return lastError_; }

  private:
    Status fail(Status s, std::string message) const;

    std::filesystem::path file_;
    std::string rootName_;
    mutable std::string lastError_;
};

// A class that a program installed on the machine serves without an entry in
// the class registry: nothing of ours installs the program, so nothing wrote
// its class there. It counts as registered while its program is found.
struct InstalledClass {
    std::string_view progId;
    std::string_view clsid;
    std::string_view backend;          // the office backend that serves it
    std::string_view programVariable;  // the environment variable naming its program
    std::string_view defaultProgram;   // the program looked up on PATH otherwise
};

// LibreOffice's service manager, served by the libreoffice backend when
// soffice is there (LANTERRA_SOFFICE, else "soffice" on PATH).
inline constexpr std::string_view kOfficeProgId = "com.sun.star.ServiceManager";

// The installed class of progId (names compared without case); nullptr when
// no installed program serves it.
const InstalledClass* installedClass(std::string_view progId);
// The program file of the class: its variable's value when set, else the default.
std::string classProgram(const InstalledClass& installed);
// The installed class of progId when its program is found; nullptr otherwise.
const InstalledClass* installedClassFound(std::string_view progId);

// CLSIDFromProgID over the class registry: a ProgID key with a CLSID subkey is
// registered; clsid receives that subkey's default value. A ProgID the class
// registry does not register is still found when an installed program serves
// it (installedClassFound).
bool classIdFromProgId(std::string_view progId, std::string* clsid = nullptr);
// The class registry alone, without the installed programs.
bool classIdInClassRegistry(std::string_view progId, std::string* clsid = nullptr);

}  // namespace lanterra::reg

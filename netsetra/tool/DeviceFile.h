// Device settings of both kinds as a file: the rows pjdevices export writes
// and import reads (JSON or CSV), and the JSON of pjdevices list. A row is
// checked with the same rules as pjdevices add, and names its line when it
// is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "netsetra/StoredDevices.h"

namespace lanterra::devset {

enum class FileFormat { Json, Csv };

// By the file's extension, .json or .csv in any case.
std::optional<FileFormat> fileFormatOf(const std::filesystem::path& path, std::string& error);

inline constexpr const char* kOwnProtocol = "quorvex";
inline constexpr const char* kPjLinkProtocol = "pjlink";

// One setting as the file holds it. Numbers stay text until checked, so a
// bad value is reported as written.
struct DeviceRow {
    int line = 0;  // where the row starts in its file
    std::string name;
    std::string protocol = kOwnProtocol;
    std::string address;     // A.B.C.D, a host name, COMn or USBn; for PJLink a host
    std::string port;        // LAN or PJLink port
    std::string speed;       // serial speed
    std::string autoSearch;  // on, off or ""
    std::string displayName;
    std::string passwordFile;  // PJLink: a file holding the password
    std::vector<std::string> groups;
    bool operator==(const DeviceRow&) const = default;
};

// The rows of everything stored, ours first, each with its groups; the
// password files are for the caller to fill in.
std::vector<DeviceRow> rowsOf(const StoredDevices& stored);

// The text of a file; empty (error set) when a group name cannot be written
// in that form.
std::optional<std::string> writeDeviceRows(const std::vector<DeviceRow>& rows, FileFormat format,
                                           std::string& error);

// The rows of a file; empty when it cannot be read as such a file, with each
// problem as "line N: ..." in errors.
std::optional<std::vector<DeviceRow>> readDeviceRows(const std::string& text, FileFormat format,
                                                     std::vector<std::string>& errors);

// Every row checked against the others and, unless replace, the stored
// settings; a password file named relatively is found beside the imported
// file. What to store, or nothing with each refused row in errors.
std::optional<StoredDevices> checkImport(const std::vector<DeviceRow>& rows,
                                         const std::filesystem::path& besideFolder,
                                         const StoredDevices& stored, bool replace,
                                         std::vector<std::string>& errors);

// pjdevices list --json: an array with one object per setting.
std::string deviceListJson(const StoredDevices& stored);

}  // namespace lanterra::devset

// Registry access of the add-in: one object per use, a root and a key path,
// then typed reads with a default and writes that report success.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanterra::vistrel {

// Root key handle values.
enum RegRoot : uint32_t {
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
};

// The add-in's key, under both roots.
inline constexpr std::string_view kVistrelKey = "Software\\Orvane Lanterra 2\\Vistrel";

class clsRegEdit {
  public:
    uint32_t RegKey = HKEY_CURRENT_USER;
    std::string SubKey;

    // The text up to its first zero character; strDefault when the key or
    // value is missing, the hive cannot be read, or the value does not fit in
    // kValueBufferSize characters (terminator included).
    std::string GetString(std::string_view strValueName, std::string_view strDefault) const;
    // REG_SZ, creating the key; false when the write failed.
    bool SetString(std::string_view strValueName, std::string_view strNewValue) const;
    // lngDefault when missing or shorter than 4 bytes.
    int32_t GetDWORD(std::string_view strValueName, int32_t lngDefault) const;
    bool SetDWORD(std::string_view strValueName, int32_t lngNewValue) const;

    static constexpr size_t kValueBufferSize = 4096;
};

}  // namespace lanterra::vistrel

// .reg text as a list of edits, the form an import needs: key lines may name
// several roots, and "[-KEY]" / "name"=- delete. parseRegText builds a hive
// from the same edits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace lanterra::reg {

struct RegEdit {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    std::string key;  // full path as written, root name first ("HKEY_CURRENT_USER\Software")
    Value value;      // SetValue: the value; DeleteValue: its name
    int line = 0;     // where the edit stands in the text
};

// Parses REGEDIT5 text into its edits in file order. nullopt on any syntax
// error; error then reads "line N: what is wrong".
std::optional<std::vector<RegEdit>> parseRegEdits(std::string_view text,
                                                  std::string* error = nullptr);

// Splits a full key path into its root name and the rest, "" for the root.
// rootName is matched without regard to case; false if path is not below it.
bool splitRootPath(std::string_view path, std::string_view rootName, std::string_view& rest);

// Applies one edit whose key is relative to hive (root part already removed).
// False when the edit cannot apply (deleting the root itself).
bool applyEdit(Key& root, const RegEdit& edit, std::string_view relativeKey);

// A key or value name the .reg text can hold without ambiguity.
bool validKeyName(std::string_view name);
bool validKeyPath(std::string_view path);  // every "\"-separated component valid
bool validValueName(std::string_view name);

// The non-empty "\"-separated components of a key path ("a\\b\\" is a, b).
std::vector<std::string_view> components(std::string_view path);

// ASCII case-insensitive equality (bytes above 0x7F compare as they are).
bool namesEqual(std::string_view a, std::string_view b);

}  // namespace lanterra::reg

/*
 * Maps the two root handle values to registry stores and reads or writes values under SubKey of
 * the chosen root. Any other RegKey value makes every read return its default and every write
 * return false. Reads fetch a value's raw bytes whatever its type and convert them here, as text
 * up to a zero or as a little-endian number.
 */
#include "vistrel/clsRegEdit.h"

#include <optional>

#include "platform/registry/Registry.h"

namespace lanterra::vistrel {

namespace reg = lanterra::reg;

namespace {

std::optional<reg::Registry> storeOf(uint32_t root) {
    switch (root) {
        case HKEY_CURRENT_USER:
            return reg::Registry::forRoot(reg::Root::CurrentUser);
        case HKEY_LOCAL_MACHINE:
            return reg::Registry::forRoot(reg::Root::LocalMachine);
        default:
            return std::nullopt;
    }
}

// The value's bytes, whatever its type, as a query of the whole value sees
// them; nullopt when the key, the value or the hive cannot be read.
std::optional<std::vector<uint8_t>> query(uint32_t root, std::string_view key,
                                          std::string_view name) {
    auto store = storeOf(root);
    if (!store) return std::nullopt;
    reg::Value value;
    if (store->getValue(key, name, value) != reg::Status::Ok) return std::nullopt;
    // Only the data bytes are returned; the value's type is not checked, so any type converts.
    return std::move(value.data);
}

}  // namespace

std::string clsRegEdit::GetString(std::string_view strValueName,
                                  std::string_view strDefault) const {
    const auto data = query(RegKey, SubKey, strValueName);
    // Data over kValueBufferSize bytes also yields the default, even when it reads correctly.
    if (!data || data->size() > kValueBufferSize) return std::string(strDefault);
    std::string text(data->begin(), data->end());
    // With no zero byte, find returns npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

bool clsRegEdit::SetString(std::string_view strValueName, std::string_view strNewValue) const {
    auto store = storeOf(RegKey);
    return store &&
           store->setString(SubKey, std::string(strValueName), strNewValue) == reg::Status::Ok;
}

int32_t clsRegEdit::GetDWORD(std::string_view strValueName, int32_t lngDefault) const {
    const auto data = query(RegKey, SubKey, strValueName);
    // Only data longer than four bytes is rejected. Shorter data is assembled little-endian: bytes
    // 01 02 give 0x0201 = 513, and an empty value gives 0.
    if (!data || data->size() > sizeof(uint32_t)) return lngDefault;
    uint32_t value = 0;
    for (size_t i = 0; i < data->size(); ++i) value |= uint32_t{(*data)[i]} << (8 * i);
    // 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(value);
}

bool clsRegEdit::SetDWORD(std::string_view strValueName, int32_t lngNewValue) const {
    auto store = storeOf(RegKey);
    // A negative value is stored as its two's-complement bits: -1 is written as 0xFFFFFFFF.
    return store && store->setDword(SubKey, std::string(strValueName),
                                    static_cast<uint32_t>(lngNewValue)) == reg::Status::Ok;
}

}  // namespace lanterra::vistrel

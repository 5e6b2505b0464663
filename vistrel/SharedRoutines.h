// Routines every part of the add-in shares: the dialog font settings and the
// text/byte conversions that every text handed to Quorvex and Netsetra passes
// through, so that it always arrives zero-terminated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/ui/Ui.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

// The dialog font of the display language (messages 100, 101, 102).
struct FontSettings {
    std::string name;
    double size = 0;
    uint8_t charset = 0;
};
// Reads messages 100-102 of the current language into font.
void LoadFontSettings(FontSettings& font);
// The font a form and all its controls get (ApplyFormFont).
ui::Font FormFont(const FontSettings& settings);
// The font a control gets for the user's default language id
// (ApplyLocaleFont); nullopt: leave the control as it is.
std::optional<ui::Font> LocaleFont(uint16_t langId);

// Writes text (single/double-byte, lead byte first) into bytes from index 0,
// stopping one byte before the end so at least one zero byte always follows;
// the rest is zero-filled.
void TextToBytes(std::span<uint8_t> bytes, std::string_view text);
void TextToBytes(std::span<char> bytes, std::string_view text);
// At most maxLength characters (a double-byte character counts once) up to
// the first zero byte.
std::string BytesToText(std::span<const uint8_t> bytes, size_t maxLength);
std::string BytesToText(std::span<const char> bytes, size_t maxLength);

}  // namespace lanterra::vistrel

// The start-up logo upload: an image file announced with its size and format
// once the projector's capability bytes allow the format, then sent in 1 KiB
// blocks, each confirmed by step polls, and closed by a check of the 16-bit
// sum of every byte sent.
#pragma once

#include <cstdint>
#include <string_view>

namespace lanterra::pjctl::logo {

constexpr int kBlockBytes = 1024;

// Formats as the logo header names them; -1 for an extension the projector
// does not take.
enum Format : int { kBitmap = 0, kJpeg = 1, kGif = 2, kPng = 3 };
int formatOf(std::string_view path);

// PJInitLogo: total blocks (> 0) or a negative error.
int initLogo(int number, const char* path);
// PJSetLogo: blocks still to send, 0 when the logo is complete, or negative.
int setLogo(int oneBlock);

}  // namespace lanterra::pjctl::logo

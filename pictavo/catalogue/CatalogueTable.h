// The compiled message catalogue, generated at build time from ja.txt and en.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lanterra::pictavo::catalogue {

struct Entry {
    int32_t id;  // run-time id: base id + language offset
    std::string_view text;
};

// Every entry of both languages, sorted by id (strictly increasing).
std::span<const Entry> Entries();

// Number of base ids; each language holds exactly these.
std::size_t BaseIdCount();

}  // namespace lanterra::pictavo::catalogue

/*
 * Keeps the list of projectors a window shows and lays it out in the fixed-size SearchResult
 * block. addOrMerge removes duplicates through sameProjector and keeps the list within
 * SW_MAX_PROJECTORS. fillResult copies the list with the chosen entry first, and powerText names
 * the power codes for text output.
 */
#include "seekwire/ProjectorList.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace lanterra::pjsearch {

namespace {

template <size_t N>
void copyText(char (&field)[N], const std::string& text) {
    // Copies at most N-1 bytes and zeroes the rest, so the field is always terminated: a 20-byte
    // text in a 16-byte field keeps 15 bytes and a zero.
    size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

void fillEntry(const ProjectorEntry& e, PJData& out) {
    std::memset(&out, 0, sizeof out);
    copyText(out.ucName, e.name);
    copyText(out.ucIP, e.address);
    out.iPower = e.power;
    out.iPort = e.port;
    out.bSelectable = e.selectable ? 1 : 0;
    out.iFound = e.found;
    out.iConflict = e.conflict ? 1 : 0;
}

}  // namespace

bool sameProjector(const ProjectorEntry& a, const ProjectorEntry& b) {
    // The sizes are compared first, so strncasecmp over a.address.size() covers the whole of both
    // strings.
    return a.port == b.port && a.address.size() == b.address.size() &&
           ::strncasecmp(a.address.c_str(), b.address.c_str(), a.address.size()) == 0;
}

int addOrMerge(std::vector<ProjectorEntry>& list, const ProjectorEntry& entry) {
    for (size_t i = 0; i < list.size(); ++i) {
        ProjectorEntry& listed = list[i];
        if (!sameProjector(listed, entry)) continue;
        const bool conflict = listed.conflict || entry.conflict;
        // The new entry replaces the listed one unless that would turn a selectable entry into one
        // that is not. The first found value is kept, and the old name stays when the new one is
        // empty.
        if (entry.selectable || !listed.selectable) {
            int found = listed.found;
            std::string name = listed.name;
            listed = entry;
            listed.found = found;
            if (listed.name.empty()) listed.name = name;
        }
        listed.conflict = conflict;
        return int(i);
    }
    // In a full list a non-selectable newcomer is dropped. A selectable one overwrites the last
    // non-selectable entry, searching from the end, or is dropped when every entry is selectable.
    if (list.size() >= SW_MAX_PROJECTORS) {
        if (!entry.selectable) return -1;
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i].selectable) continue;
            list[i] = entry;
            return int(i);
        }
        return -1;
    }
    list.push_back(entry);
    return int(list.size() - 1);
}

void fillResult(const std::vector<ProjectorEntry>& list, int chosen, const std::string& message,
                bool searching, SearchResult& out) {
    std::memset(&out, 0, sizeof out);
    out.dwSize = sizeof out;
    out.iSearching = searching ? 1 : 0;
    copyText(out.ucMessage, message);
    // A chosen index out of range counts as no choice and gives iSelected -1. Otherwise the choice
    // is written to slot 0 and iSelected is 0.
    bool hasChoice = chosen >= 0 && size_t(chosen) < list.size();
    out.iSelected = hasChoice ? 0 : -1;
    int count = 0;
    if (hasChoice) fillEntry(list[size_t(chosen)], out.PJData[count++]);
    for (size_t i = 0; i < list.size() && count < SW_MAX_PROJECTORS; ++i) {
        // Skips the chosen entry, already placed first: with chosen 2 in the list A,B,C,D the
        // block reads C,A,B,D.
        if (hasChoice && i == size_t(chosen)) continue;
        fillEntry(list[i], out.PJData[count++]);
    }
    out.iPjNum = count;
}

const char* powerText(int power) {
    switch (power) {
        case SW_POWER_ON:
            return "on";
        case SW_POWER_STANDBY:
            return "standby";
        case SW_POWER_COOLING:
            return "cooling";
        default:
            return "unknown";
    }
}

}  // namespace lanterra::pjsearch

// The list and the SearchResult block a caller reads by offset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "seekwire/ProjectorList.h"

namespace lanterra::pjsearch {
namespace {

// Each entry is created with power on and the default found and port, so entries differ only by
// address unless a test sets more.
ProjectorEntry entry(const std::string& address, bool selectable, const std::string& name = "P") {
    ProjectorEntry e;
    e.address = address;
    e.name = name;
    e.selectable = selectable;
    e.power = SW_POWER_ON;
    return e;
}

// memcpy reads the int32 at a byte offset without relying on the alignment or type of the pointer,
// as a caller reading the raw block would.
int32_t int32At(const uint8_t* block, size_t offset) {
    int32_t v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

// A reader that only knows the offsets: the count, then for each entry its
// address text and selectable flag, as the caller walks them.
TEST(SearchResultLayout, ReadByOffsetsAsACallerDoes) {
    // The result is 13084 bytes, so it is allocated on the heap, and make_unique value-initialises
    // it to zeros.
    auto result = std::make_unique<SearchResult>();
    fillResult({entry("10.0.0.5", false), entry("10.0.0.6", true, "HALL")}, -1, "2 found", false,
               *result);
    const auto* raw = reinterpret_cast<const uint8_t*>(result.get());
    ASSERT_EQ(int32At(raw, SW_RESULT_COUNT_OFFSET), 2);
    // The second entry begins at 156 + 128 = 284 bytes into the block.
    const uint8_t* second = raw + SW_RESULT_ENTRIES_OFFSET + SW_ENTRY_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(second + SW_ENTRY_ADDRESS_OFFSET), "10.0.0.6");
    EXPECT_NE(int32At(second, SW_ENTRY_SELECTABLE_OFFSET), 0);
    EXPECT_EQ(int32At(raw + SW_RESULT_ENTRIES_OFFSET, SW_ENTRY_SELECTABLE_OFFSET), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + SW_ENTRY_NAME_OFFSET), "HALL");
    EXPECT_EQ(result->iSelected, -1);
    // 156 + 101 × 128 = 13084, so the entries end exactly at the end of the block.
    EXPECT_EQ(SW_RESULT_ENTRIES_OFFSET + SW_MAX_PROJECTORS * SW_ENTRY_SIZE, SW_RESULT_SIZE);
}

TEST(SearchResultLayout, TheChoiceComesFirstSoTheFirstSelectableIsIt) {
    SearchResult result;
    std::vector<ProjectorEntry> list = {entry("a", true), entry("b", false), entry("c", true)};
    // The chosen index 2 ("c") is moved to the front and the rest keep their order, giving c, a,
    // b, and iSelected becomes 0.
    fillResult(list, 2, "", false, result);
    EXPECT_EQ(result.iPjNum, 3);
    EXPECT_EQ(result.iSelected, 0);
    EXPECT_STREQ(result.PJData[0].ucIP, "c");
    EXPECT_STREQ(result.PJData[1].ucIP, "a");
    EXPECT_STREQ(result.PJData[2].ucIP, "b");
}

TEST(SearchResultLayout, TextsAreCutAndAlwaysTerminated) {
    SearchResult result;
    // The block is filled with 0x55 first, so any field fillResult left unwritten would show up.
    // Texts are cut to 63, 31 and 139 characters plus their terminating zeros.
    std::memset(&result, 0x55, sizeof result);
    fillResult({entry(std::string(200, '1'), true, std::string(100, 'N'))}, -1,
               std::string(500, 'm'), true, result);
    EXPECT_EQ(std::strlen(result.PJData[0].ucIP), SW_ADDRESS_BYTES - 1u);
    EXPECT_EQ(std::strlen(result.PJData[0].ucName), SW_NAME_BYTES - 1u);
    EXPECT_EQ(std::strlen(result.ucMessage), sizeof result.ucMessage - 1);
    // A true searching flag is written as 1.
    EXPECT_EQ(result.iSearching, 1);
    // Unused entries read as zero, not as what was there before.
    EXPECT_EQ(result.PJData[1].ucIP[0], 0);
}

TEST(SearchResultLayout, AtMostTheBlocksEntries) {
    auto result = std::make_unique<SearchResult>();
    std::vector<ProjectorEntry> list;
    for (int i = 0; i < SW_MAX_PROJECTORS + 20; ++i) list.push_back(entry(std::to_string(i), true));
    // Of 121 entries named "0" to "120", the choice 106 is moved first and then only 101 are
    // written, so entry 0 reads "106".
    fillResult(list, SW_MAX_PROJECTORS + 5, "", false, *result);
    EXPECT_EQ(result->iPjNum, SW_MAX_PROJECTORS);
    EXPECT_STREQ(result->PJData[0].ucIP, std::to_string(SW_MAX_PROJECTORS + 5).c_str());
}

// Entries are matched by address and port. Selectability, once gained, stays; an empty name keeps
// the known one; and the first way of finding the entry is kept.
TEST(ProjectorListMerge, AnAnswerToTheProtocolWinsOverADatagram) {
    std::vector<ProjectorEntry> list;
    ProjectorEntry heard = entry("10.0.0.5", false, "HALL");
    heard.found = SW_FOUND_BROADCAST;
    EXPECT_EQ(addOrMerge(list, heard), 0);
    ProjectorEntry probed = entry("10.0.0.5", true, "");
    probed.found = SW_FOUND_LAST;
    EXPECT_EQ(addOrMerge(list, probed), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].selectable);
    EXPECT_EQ(list[0].name, "HALL") << "a probe without a name keeps the one heard";
    EXPECT_EQ(list[0].found, SW_FOUND_BROADCAST);
    // A later datagram alone does not take selectability away.
    EXPECT_EQ(addOrMerge(list, heard), 0);
    EXPECT_TRUE(list[0].selectable);
    // Another port is another projector.
    ProjectorEntry other = heard;
    other.port = 4000;
    // The port differs from the default, so the same address becomes a new entry at index 1.
    EXPECT_EQ(addOrMerge(list, other), 1);
}

TEST(ProjectorListMerge, AFullListRefusesMore) {
    std::vector<ProjectorEntry> list;
    for (int i = 0; i < SW_MAX_PROJECTORS; ++i) addOrMerge(list, entry(std::to_string(i), true));
    // Once the list holds 101 entries, an unconfirmed entry gets -1 and the list is unchanged.
    EXPECT_EQ(addOrMerge(list, entry("one more", true)), -1);
    EXPECT_EQ(list.size(), size_t(SW_MAX_PROJECTORS));
}

TEST(ProjectorListMerge, ForgedAnswersNeverPushAConfirmedProjectorOut) {
    std::vector<ProjectorEntry> list;
    // One confirmed entry is followed by 100 unconfirmed ones, filling the list.
    addOrMerge(list, entry("10.0.0.1", true, "REAL1"));
    for (int i = 1; i < SW_MAX_PROJECTORS; ++i)
        addOrMerge(list, entry("10.9.0." + std::to_string(i), false, "FAKE"));
    ASSERT_EQ(list.size(), size_t(SW_MAX_PROJECTORS));
    // More forgeries find no room; a confirmed projector takes the place of
    // the last unconfirmed entry.
    EXPECT_EQ(addOrMerge(list, entry("10.9.1.1", false, "FAKE")), -1);
    // The confirmed newcomer replaces the unconfirmed entry at index 100. The confirmed entry at
    // the front is left alone.
    EXPECT_EQ(addOrMerge(list, entry("10.0.0.2", true, "REAL2")), SW_MAX_PROJECTORS - 1);
    EXPECT_EQ(list.back().name, "REAL2");
    EXPECT_EQ(list.front().name, "REAL1");
    // A list of confirmed projectors only stays as it is.
    for (auto& e : list) e.selectable = true;
    // With every entry confirmed, there is nothing to replace, so even a confirmed newcomer is
    // refused.
    EXPECT_EQ(addOrMerge(list, entry("10.0.0.3", true)), -1);
}

TEST(ProjectorListMerge, AConflictOnceSeenStaysAndIsLaidOut) {
    std::vector<ProjectorEntry> list;
    ProjectorEntry twoNames = entry("10.0.0.5", false, "ONE");
    // The conflict flag is merged like selectability: a later entry without it does not clear it,
    // and fillResult writes it as 1 at offset 112.
    twoNames.conflict = true;
    addOrMerge(list, twoNames);
    addOrMerge(list, entry("10.0.0.5", true, "ONE"));  // its probe ends without a conflict
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].conflict);
    EXPECT_TRUE(list[0].selectable);
    auto result = std::make_unique<SearchResult>();
    fillResult(list, -1, "", false, *result);
    const auto* raw = reinterpret_cast<const uint8_t*>(result.get());
    EXPECT_EQ(int32At(raw + SW_RESULT_ENTRIES_OFFSET, SW_ENTRY_CONFLICT_OFFSET), 1);
}

}  // namespace
}  // namespace lanterra::pjsearch

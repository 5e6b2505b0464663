/*
 * Plays metafiles built with WmfWriter through SetMetaFileBitsEx, EnumMetaFile and
 * PlayMetaFileRecord, and checks header validation, the object table, selection restore,
 * end-record handling and the refusal of damaged or oversized input. The Player fixture wraps the
 * load, enumerate and delete sequence in play(), which reports false when loading fails or
 * enumeration does; results are then read with GetPixel from a white 100 x 100 context at its
 * default mapping.
 */
#include <gtest/gtest.h>

#include "platform/gdi/Metafile.h"
#include "platform/gdi/tests/WmfWriter.h"

namespace lanterra::gdi {
namespace {

using testing::WmfWriter;

constexpr ColorRef kWhite = rgb(255, 255, 255);

// Plays a metafile into a white 100 x 100 context, 1 logical unit = 1 pixel.
class Player : public ::testing::Test {
  protected:
    void SetUp() override {
        dc = CreateBitmapDC(100, 100);
        PatBlt(dc, 0, 0, 100, 100, WHITENESS);
    }
    void TearDown() override { DeleteDC(dc); }
    bool play(const std::vector<std::uint8_t>& bytes) {
        // A load failure returns false before any record is played.
        const HMETAFILE mf = SetMetaFileBitsEx(bytes.size(), bytes.data());
        if (!mf) return false;
        // Each record is handed to PlayMetaFileRecord with the playback state the enumeration
        // supplies; the metafile is deleted afterwards whatever the result.
        const bool ok = EnumMetaFile(
            dc, mf, [](HDC h, Playback& pb, MetaRecord r) { return PlayMetaFileRecord(h, pb, r); });
        EXPECT_TRUE(DeleteMetaFile(mf));
        return ok;
    }
    HDC dc = 0;
};

TEST(MetafileBits, HeaderIsChecked) {
    auto good = WmfWriter().metafile(0);
    const HMETAFILE mf = SetMetaFileBitsEx(good.size(), good.data());
    EXPECT_TRUE(IsMetaFile(mf));
    EXPECT_TRUE(DeleteMetaFile(mf));
    // The handle is gone after the first delete, so a second one fails.
    EXPECT_FALSE(DeleteMetaFile(mf));
    // 17 bytes is one short of the 18-byte header.
    EXPECT_EQ(SetMetaFileBitsEx(17, good.data()), 0u);
    auto badType = good;
    // Byte 0 holds the type word, written as 1.
    badType[0] = 7;
    EXPECT_EQ(SetMetaFileBitsEx(badType.size(), badType.data()), 0u);
    auto badHeader = good;
    // Byte 2 holds the header size in words, written as 9.
    badHeader[2] = 8;
    EXPECT_EQ(SetMetaFileBitsEx(badHeader.size(), badHeader.data()), 0u);
}

TEST_F(Player, ObjectsTakeTheLowestFreeSlot) {
    WmfWriter w;
    // Deleting slot 1 frees it, so the green brush lands there and drawing with object 1 is green
    // while object 2 stays blue; metafile(3) declares the three slots.
    w.createPen(PS_NULL, 0, 0)                  // slot 0
        .createBrush(BS_SOLID, rgb(255, 0, 0))  // slot 1
        .createBrush(BS_SOLID, rgb(0, 0, 255))  // slot 2
        .deleteObject(1)
        .createBrush(BS_SOLID, rgb(0, 255, 0))  // slot 1 again
        .selectObject(0)
        .selectObject(1)
        .rectangle(0, 0, 10, 10)
        .selectObject(2)
        .rectangle(20, 0, 30, 10);
    ASSERT_TRUE(play(w.metafile(3)));
    EXPECT_EQ(GetPixel(dc, 5, 5), rgb(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 25, 5), rgb(0, 0, 255));
}

TEST_F(Player, SelectionsBeforeThePlayAreBackAfterIt) {
    SelectBrush(dc, Brush{BS_SOLID, rgb(1, 2, 3), 0, {}});
    WmfWriter w;
    // The metafile's red brush is selected during playback, but the context's own brush must be
    // back afterwards.
    w.createBrush(BS_SOLID, rgb(255, 0, 0)).selectObject(0);
    ASSERT_TRUE(play(w.metafile(1)));
    EXPECT_EQ(GetCurrentBrush(dc).color, rgb(1, 2, 3));
}

TEST_F(Player, PlayingStopsAtTheEndRecord) {
    WmfWriter w;
    // A hand-written end record comes first; withEnd false appends no second one, so the rectangle
    // after it must never be drawn.
    w.record(0x0000, {}).rectangle(0, 0, 50, 50);
    ASSERT_TRUE(play(w.metafile(0, false)));
    EXPECT_EQ(GetPixel(dc, 10, 10), kWhite);
}

TEST_F(Player, UnknownRecordsAndEscapesAreSkipped) {
    WmfWriter w;
    // Function 0x0999 is unknown and escape 15 is not acted on; both must be stepped over so the
    // black rectangle still appears.
    w.record(0x0999, {1, 2, 3})
        .escape(15, {1, 2, 3, 4})
        .createBrush(BS_SOLID, 0)
        .selectObject(0)
        .rectangle(0, 0, 10, 10);
    ASSERT_TRUE(play(w.metafile(1)));
    EXPECT_EQ(GetPixel(dc, 5, 5), 0u);
}

// Damage that must end the playing instead of reading outside the record or
// the metafile.
TEST_F(Player, DamagedRecordsFail) {
    // Writes only a size and function with no parameters, so the declared word count can disagree
    // with the bytes present.
    auto sized = [](std::uint32_t words, std::uint16_t function) {
        std::vector<std::uint8_t> r;
        WmfWriter::put32(r, words);
        WmfWriter::put16(r, function);
        return r;
    };
    const auto bigDib = WmfWriter::dib(4, 4, 24, [](int, int) { return 0u; });
    auto truncatedDib = bigDib;
    truncatedDib.resize(bigDib.size() - 2);
    struct Case {
        const char* name;
        WmfWriter writer;
        int objects;
    };
    std::vector<Case> cases;
    // The objects field is the declared object-slot count in the header: the select and delete
    // cases name index 5 and 2 with only slots 0 and 1, and the brush case creates two objects
    // into one slot.
    cases.push_back({"record size beyond the bytes left", WmfWriter().raw(sized(1000, 0x041B)), 0});
    cases.push_back({"record size below its own header", WmfWriter().raw(sized(2, 0x041B)), 0});
    cases.push_back({"record size zero", WmfWriter().raw(sized(0, 0x041B)), 0});
    cases.push_back(
        {"point count beyond the record", WmfWriter().record(0x0324, {50, 1, 1, 2, 2}), 0});
    cases.push_back({"polypolygon counts beyond the record",
                     WmfWriter().record(0x0538, {2, 3, 60000, 1, 1, 2, 2, 3, 3}), 0});
    // 40 bytes of text are claimed with one word present.
    cases.push_back({"text length beyond the record", WmfWriter().record(0x0521, {40, 0x4141}), 0});
    cases.push_back({"rectangle missing parameters", WmfWriter().record(0x041B, {1, 2}), 0});
    cases.push_back({"select beyond the object count", WmfWriter().selectObject(5), 2});
    cases.push_back({"delete beyond the object count", WmfWriter().deleteObject(2), 2});
    cases.push_back(
        {"more live objects than declared", WmfWriter().createBrush(0, 0).createBrush(0, 0), 1});
    cases.push_back(
        {"DIB larger than its record", WmfWriter().stretchDib(0, 0, 4, 4, 4, 4, truncatedDib), 0});
    cases.push_back(
        {"DIB pattern larger than its record", WmfWriter().createDibPatternBrush(truncatedDib), 1});
    WmfWriter deep;
    // kMaxSaveDepth + 1 saves, one beyond what SaveDC allows.
    for (int i = 0; i <= kMaxSaveDepth; ++i) deep.saveDC();
    cases.push_back({"save depth beyond the cap", deep, 0});
    // After one save, -2 points at a level never saved.
    cases.push_back({"restore of a level never saved", WmfWriter().saveDC().restoreDC(-2), 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(play(c.writer.metafile(c.objects)));
    }
}

TEST_F(Player, VertexBudgetEndsAFloodOfPoints) {
    WmfWriter w;
    // Brace initialisation makes a one-element vector holding 8000, the record's point count; the
    // pairs follow.
    WmfWriter::Words points{8000};
    for (int i = 0; i < 8000; ++i) points.push_back(WmfWriter::w(i % 100)), points.push_back(5);
    // Integer division truncates, so records * 8000 always exceeds kVertexBudget.
    const std::uint64_t records = kVertexBudget / 8000 + 1;
    for (std::uint64_t i = 0; i < records; ++i) w.record(0x0325, points);
    // A null pen paints nothing, so the failure must come from counting vertices, not from
    // drawing.
    SelectPen(dc, Pen{PS_NULL, 0, 0});
    EXPECT_FALSE(play(w.metafile(0)));
}

TEST_F(Player, TrailingPaddingIsNotARecord) {
    WmfWriter w;
    // Two zero bytes follow the rectangle with no end record; playback must still succeed rather
    // than read them as a record.
    w.rectangle(0, 0, 10, 10).raw({0, 0});
    EXPECT_TRUE(play(w.metafile(0, false)));
}

TEST_F(Player, RegionsSelectAndFillByTheirBounds) {
    // A region object: next, type, count(2), size, scans, max scan, bounds.
    WmfWriter w;
    // Bounds 10, 10, 20, 20; the region takes slot 0 and the brush slot 1, matching metafile(2).
    w.record(0x06FF, {0, 6, 0, 0, 0, 0, 0, 10, 10, 20, 20})
        .createBrush(BS_SOLID, rgb(0, 0, 255))
        .record(0x0228, {0, 1})                             // fill region 0 with brush 1
        .selectObject(0)                                    // clip to the region
        .record(0x061D, {0x0062, 0x0000, 100, 100, 0, 0});  // blackness everywhere
    ASSERT_TRUE(play(w.metafile(2)));
    // Both the blue fill and the blit are confined to the region, so its inside ends black and
    // points outside stay white.
    EXPECT_EQ(GetPixel(dc, 15, 15), 0u);
    EXPECT_EQ(GetPixel(dc, 5, 5), kWhite);
    EXPECT_EQ(GetPixel(dc, 50, 50), kWhite);
}

}  // namespace
}  // namespace lanterra::gdi

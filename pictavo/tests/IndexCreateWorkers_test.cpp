// Index creation with thumbnail workers against the same creation on the
// calling thread alone: the same files with the same bytes, written in the
// same order, the same messages and progress, every port call on the
// calling thread.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "imaging/Image.h"
#include "pictavo/IndexCreate.h"
#include "pictavo/IniFile.h"
#include "pictavo/ThumbnailStream.h"
#include "pictavo/tests/IndexSandbox.h"
#include "pictavo/tests/RecordingFileSystem.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo {
namespace {

namespace img = lanterra::imaging;
namespace stdfs = std::filesystem;

// Enough items for three pages, the last one partly filled.
constexpr int kItems = 37;

// What one run leaves behind, compared field by field between the calling-thread run and the run
// with workers.
struct Outcome {
    bool created = false;
    std::map<std::string, std::string> card;  // relative path -> bytes
    // Names of the files left in the work folder after the run.
    std::vector<std::string> workFolder;
    // File-system changes recorded during the run, in call order.
    std::vector<std::string> changes;
    // The whole UI log, so messages must match as well as files.
    std::string uiLog;
};

// One parameter set: how many workers to use, and the reply given to the read error.
struct Case {
    const char* name;
    int workers;
    const char* answer;  // to the read error of one image on page 2
};
// Makes gtest print a case by its label.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class IndexCreateWorkers : public testing::IndexSandbox,
                           public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        settings().tableMultiFileMake = 1;
        faulty_ =
            std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
        // The recorder wraps the failing file system, so it sees each call, and the thread that
        // made it, before any failure applies.
        recording_ = std::make_shared<testing::RecordingFileSystem>(faulty_);
        lanterra::fs::setFileSystem(recording_);
    }
    void TearDown() override {
        // Passes -1 after each case, so one case's worker count does not reach later tests.
        SetThumbnailWorkers(-1);
        IndexSandbox::TearDown();
    }

    // Slides of several sizes and kinds: reduced, centred, wide, tall, and
    // palette pictures that go through the work folder to become 24 bits.
    void convert() {
        auto& items = indexItems();
        ResetIndexItems();
        items.resize(kItems);
        for (int i = 0; i < kItems; ++i) {
            // Sizes by index: item 2 is 2000 × 1000 (wide), item 4 is 500 × 1000 (tall), items 1,
            // 6, 11 and so on are 640 × 480, and the rest are 1024 × 768.
            const int width = i == 2 ? 2000 : i == 4 ? 500 : i % 5 == 1 ? 640 : 1024;
            const int height = i == 2 ? 1000 : i == 4 ? 1000 : i % 5 == 1 ? 480 : 768;
            img::Image image;
            image.CreateBitmap(width, height, 24, {});
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = image.Pixels() + static_cast<size_t>(y) * image.Stride() + 3 * x;
                    // Two ramps, across and down the picture, plus a third channel set by the
                    // index give each slide distinct pixels, so swapped or misplaced thumbnails
                    // change the page bytes.
                    p[0] = static_cast<uint8_t>(x * 255 / width);
                    p[1] = static_cast<uint8_t>(y * 255 / height);
                    p[2] = static_cast<uint8_t>(i * 7);
                }
            char name[32];
            std::snprintf(name, sizeof name, "~PVT%04d.JPG", i + 1);
            // Items 3, 10, 17, 24 and 31 are saved as 8-bit PNG under a .JPG name.
            const bool palette = i % 7 == 3;
            ASSERT_EQ(image.Save(runFolder() / name, palette ? img::kFormatPng : img::kFormatJpeg,
                                 palette ? 8 : 24, 10),
                      img::kOk);
            items.sources[static_cast<size_t>(i)] = windows(runFolder()) + "\\" + name;
        }
    }

    Outcome create(int workers, const std::string& answer) {
        // The card and work folder are cleared so the second run starts from the same state as the
        // first.
        for (const auto& entry : stdfs::directory_iterator(card())) stdfs::remove_all(entry.path());
        for (const auto& entry : stdfs::directory_iterator(runFolder()))
            stdfs::remove_all(entry.path());
        // The UI log, overwrite state and progress window are reset for the same reason.
        stdfs::remove(root_ / "ui.log");
        ResetOverwriteState();
        progressWindow().Unload();
        convert();
        answers(answer + "\n");
        // DEMO0020.JPG is item 20, the fourth slot on page 2 with 16 per page.
        faulty_->failReadsMatching("DEMO0020.JPG");
        // Cleared just before the run, so setup writes are not part of the comparison.
        recording_->clear();
        SetThumbnailWorkers(workers);

        Outcome run;
        run.created = CreateIndex("E:\\DEMO.IDX");
        for (const auto& entry : stdfs::recursive_directory_iterator(card()))
            if (entry.is_regular_file())
                run.card[stdfs::relative(entry.path(), card()).generic_string()] =
                    get(entry.path());
        run.workFolder = filesUnder(runFolder());
        run.changes = recording_->changes();
        run.uiLog = get(root_ / "ui.log");
        // Every recorded call must come from the test's own thread, so workers never touch the
        // file-system port.
        for (const auto& thread : recording_->threads())
            EXPECT_EQ(thread, std::this_thread::get_id()) << "a port call off the calling thread";
        return run;
    }

    std::shared_ptr<lanterra::fs::FaultyFileSystem> faulty_;
    std::shared_ptr<testing::RecordingFileSystem> recording_;
};

TEST_P(IndexCreateWorkers, WritesWhatTheCallingThreadAloneWrites) {
    const Case c = GetParam();
    // Zero workers is the reference, with all thumbnail work on the calling thread.
    const Outcome alone = create(0, c.answer);
    const Outcome shared = create(c.workers, c.answer);

    // The reference itself is a full run: three pages, or a stop on page 2
    // that takes back everything the run put on the card.
    const bool goesOn = std::string(c.answer) == "OK";
    EXPECT_EQ(alone.created, goesOn);
    EXPECT_EQ(alone.card.count("demo/table/table3.jpg"), goesOn ? 1u : 0u);
    EXPECT_EQ(alone.card.count("demo/table/table1.jpg"), goesOn ? 1u : 0u);
    EXPECT_NE(alone.uiLog.find("DEMO0020.JPG:  There was an error in the reading."),
              std::string::npos);

    EXPECT_EQ(shared.created, alone.created);
    // Equal change lists mean the same files were written in the same order.
    EXPECT_EQ(shared.changes, alone.changes);
    EXPECT_EQ(shared.uiLog, alone.uiLog);
    EXPECT_EQ(shared.workFolder, alone.workFolder);
    ASSERT_EQ(shared.card.size(), alone.card.size());
    // Each card file is compared byte for byte, path by path.
    for (const auto& [path, bytes] : alone.card) {
        const auto found = shared.card.find(path);
        ASSERT_NE(found, shared.card.end()) << path;
        EXPECT_TRUE(found->second == bytes) << path << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, IndexCreateWorkers,
                         ::testing::Values(Case{"OneWorkerSkipsTheUnreadable", 1, "OK"},
                                           Case{"TwoWorkersSkipTheUnreadable", 2, "OK"},
                                           Case{"FiveWorkersSkipTheUnreadable", 5, "OK"},
                                           Case{"TwoWorkersStopAtTheUnreadable", 2, "Cancel"},
                                           Case{"FiveWorkersStopAtTheUnreadable", 5, "Cancel"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The case label becomes the test name.
                             return info.param.name;
                         });

}  // namespace
}  // namespace lanterra::pictavo

// vistrel-host's steps, run in-process against the simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "vistrel/tests/VistrelFixture.h"
#include "vistrel/tool/HostScript.h"

namespace lanterra::vistrel {
namespace {

using testing::VistrelTest;

// A search that finds the simulator and has the user pick it at once, from a
// thread of its own as the headless library does.
struct InstantSearch {
    static inline std::array<uint8_t, SW_BLOCK_SIZE> block{};
    static inline std::vector<uint8_t> result;
    static inline std::thread user;
    static inline int starts = 0;

    static constexpr SeekwireApi kApi{
        [](int32_t, int32_t, uint32_t, const void*) -> uintptr_t {
            return reinterpret_cast<uintptr_t>(block.data());
        },
        [](uintptr_t, const void*) {},
        [](uintptr_t, SeekwireCallback cb) -> int32_t {
            ++starts;
            user = std::thread([cb] { cb(kSearchChosen, 0, result.data()); });
            return 1;
        },
        [](uintptr_t, int32_t) {},
        [](uintptr_t) {
            if (user.joinable()) user.join();
        },
    };
};

class HostScriptTest : public VistrelTest {
  protected:
    void SetUp() override {
        VistrelTest::SetUp();
        simPort_ = sim_.startTcp();
    }
    std::string run(const std::string& script, int* bad = nullptr) {
        std::ostringstream out;
        {
            tool::HostScript host(out);
            std::istringstream in(script);
            int n = host.run(in);
            if (bad) *bad = n;
        }
        return out.str();
    }
};

TEST_F(HostScriptTest, AFiveSlideShowReachesTheProjectorChosenByTheSearch) {
    InstantSearch::result.assign(SW_RESULT_COPY_SIZE, 0);
    int32_t one = 1;
    std::memcpy(InstantSearch::result.data() + SW_RESULT_COUNT_OFFSET, &one, 4);
    std::memcpy(InstantSearch::result.data() + SW_RESULT_ENTRIES_OFFSET + SW_ENTRY_ADDRESS_OFFSET,
                "127.0.0.1", 9);
    std::memcpy(
        InstantSearch::result.data() + SW_RESULT_ENTRIES_OFFSET + SW_ENTRY_SELECTABLE_OFFSET, &one,
        4);
    InstantSearch::starts = 0;
    SetSeekwireForTest(&InstantSearch::kApi);

    // The device list holds the simulator's port; the search names its address.
    // A 1280 x 800 screen fits the 16:9 slide at 1280 x 720, the viewer of
    // 1024 x 768 takes it at 1024 x 576.
    const std::string script =
        "open 5 960x540\nconnect\nscreen 1280 800\n"
        "press run\nnext\nnext\nnext\nnext\nnext\nclose\ndisconnect 1\n";
    int bad = -1;
    // LoadSettings at connection reads the stored list: store the port there.
    Settings stored;
    stored.device = DefaultDeviceSetting();
    stored.device.LanPortNo = static_cast<uint32_t>(simPort_);
    ASSERT_TRUE(SaveSettings(stored));
    std::string out = run(script, &bad);
    EXPECT_EQ(bad, 0) << out;
    EXPECT_EQ(InstantSearch::starts, 1);
    ASSERT_EQ(sim_.viewerFiles().size(), 5u) << out;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(sim_.viewerFiles()[i].shown);
        EXPECT_EQ(slideShownIn(i), static_cast<int32_t>(i + 1));
    }
    for (const char* line : {"event SlideShowNextSlide 5", "event SlideShowEnd talk.ppt",
                             "export slide 1 1024x576", "event OnDisconnection 1"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(workFiles(), 0u);
}

TEST_F(HostScriptTest, StepsItDoesNotKnowOrCannotDoAreReported) {
    int bad = 0;
    std::string out = run("# a comment\n\nfly away\nnext\nopen x\nconnect\nbars\n", &bad);
    EXPECT_EQ(bad, 3);
    EXPECT_NE(out.find("error: cannot do \"fly away\""), std::string::npos);
    EXPECT_NE(out.find("error: cannot do \"next\""), std::string::npos);
    EXPECT_NE(out.find("  button @HelpT3 'Help'"), std::string::npos);
}

TEST_F(HostScriptTest, MessagesAreToldOnTheWay) {
    std::string out = run("connect\nprojector 127.0.0.1:" + std::to_string(simPort_) +
                          "\nopen 2\nedit\npress run\n");
    EXPECT_EQ(out.find("message"), std::string::npos) << out;
    sim_.with([](auto& p) { p.state().power = false; });
    out = run("connect\nprojector 127.0.0.1:" + std::to_string(simPort_) + "\nopen 2\npress run\n");
    // During the show: a notice, which leaves the keys to it.
    EXPECT_NE(out.find("notice [Orvane Lanterra] Cannot send. Switch on the power of the "
                       "projector."),
              std::string::npos)
        << out;
}

// The work folder's place planted as a link to a folder of the user's own: a
// whole show and the disconnection after it delete nothing there, and no
// image is written or sent.
TEST_F(HostScriptTest, AWorkFolderPlantedAsALinkLosesNothingOfTheFolderItPointsTo) {
    const std::filesystem::path elsewhere = rootPath() / "elsewhere";
    AddinSandbox::put(elsewhere / "keep.dat", "keep");
    AddinSandbox::put(elsewhere / "PVtalk(1-2-0).bmp", "planted");
    std::filesystem::create_directories(hostWorkFolder().parent_path());
    std::filesystem::create_directory_symlink(elsewhere, hostWorkFolder());
    const std::string out = run("connect\nprojector 127.0.0.1:" + std::to_string(simPort_) +
                                "\nopen 2\npress run\nnext\nend\nclose\ndisconnect\n");
    EXPECT_NE(out.find("message [Orvane Lanterra] There was an error in saving the file."),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("export slide"), std::string::npos) << out;
    EXPECT_TRUE(sim_.viewerFiles().empty());
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep.dat"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "PVtalk(1-2-0).bmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(hostWorkFolder()));
}

}  // namespace
}  // namespace lanterra::vistrel

// The version stamp our LibreOffice profile carries: written into a new
// profile, added to one the office made, and never at the cost of what the
// office keeps there.
#include <gtest/gtest.h>

#include <string>

#include "office/OfficeProfile.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::office {
namespace {

namespace stdfs = std::filesystem;

class OfficeProfileTest : public lanterra::sandbox::SandboxTest {
  protected:
    stdfs::path profile() const { return root_ / "lo-profile"; }
    stdfs::path settings() const { return profile() / "user" / "registrymodifications.xcu"; }

    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

constexpr const char* kOfficeMade =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
    "<item oor:path=\"/org.openoffice.Common/Misc\"><prop oor:name=\"FirstRun\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "</oor:items>\n";

TEST_F(OfficeProfileTest, ANewProfileStartsWithTheStampAlone) {
    ASSERT_TRUE(stampProfileVersion(profile()));
    const std::string text = get(settings());
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
    EXPECT_EQ(count(text, "oor:name=\"ooSetupLastVersion\""), 1u) << text;
    EXPECT_NE(text.find("</oor:items>"), std::string::npos) << text;
    EXPECT_EQ(stdfs::status(settings()).permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write);
}

TEST_F(OfficeProfileTest, TheOfficesSettingsKeepTheirPlaceAndGainTheStampOnce) {
    put(settings(), kOfficeMade);
    ASSERT_TRUE(stampProfileVersion(profile()));
    ASSERT_TRUE(stampProfileVersion(profile()));
    const std::string text = get(settings());
    EXPECT_EQ(count(text, "ooSetupLastVersion"), 1u) << text;
    EXPECT_NE(text.find("<prop oor:name=\"FirstRun\""), std::string::npos) << text;
    EXPECT_LT(text.find("ooSetupLastVersion"), text.find("</oor:items>")) << text;
    // Nothing of ours is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(settings().parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// The office's own choice (a windowed start recorded its version) stands, and
// a file we cannot read as the office's is not touched.
TEST_F(OfficeProfileTest, SettingsItCannotPlaceTheStampInAreLeftAlone) {
    const std::string recorded =
        "<oor:items><item oor:path=\"/org.openoffice.Setup/Product\"><prop "
        "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>7.4</value></prop></item>"
        "</oor:items>\n";
    const std::string cutShort = "<?xml version=\"1.0\"?>\n<oor:items>\n<item oor:path=";
    for (const auto& before : {recorded, cutShort}) {
        put(settings(), before);
        stampProfileVersion(profile());
        EXPECT_EQ(get(settings()), before);
    }
}

}  // namespace
}  // namespace lanterra::office

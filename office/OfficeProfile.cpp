/*
 * Ensures that a LibreOffice profile's registrymodifications.xcu carries an ooSetupLastVersion
 * entry. A new profile gets a fresh file, and an existing file gets the entry spliced in. Every
 * write goes through replaceWhole, which writes a temporary file beside the target and renames it
 * over the target.
 */
#include "office/OfficeProfile.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace lanterra::office {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kLastVersionName = "ooSetupLastVersion";
// Higher than any release, so that no version counts as an upgrade.
constexpr const char* kLastVersionItem =
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
    "oor:op=\"fuse\"><value>9999.9</value></prop></item>\n";
// This is the closing tag of the settings file; the entry is inserted before its last occurrence.
constexpr const char* kItemsEnd = "</oor:items>";
constexpr const char* kNewSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

// Written beside the file and renamed over it: soffice never finds half a file.
bool replaceWhole(const stdfs::path& file, const std::string& text) {
    // The process id in the name keeps two processes that stamp the same profile from sharing one
    // temporary file.
    const stdfs::path temporary = file.string() + ".lanterra-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ec;
            stdfs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    // As private as the office keeps it.
    stdfs::permissions(temporary, stdfs::perms::owner_read | stdfs::perms::owner_write, ec);
    // The temporary file sits in the target's folder, so rename replaces the target in one step.
    stdfs::rename(temporary, file, ec);
    if (ec) stdfs::remove(temporary, ec);
    return !ec;
}

}  // namespace

bool stampProfileVersion(const stdfs::path& profile) {
    const stdfs::path user = profile / "user";
    const stdfs::path settings = user / "registrymodifications.xcu";
    std::error_code ec;
    if (!stdfs::exists(settings, ec)) {
        stdfs::create_directories(user, ec);
        // For a new profile, the file is only the header, the one entry and the closing tag.
        return replaceWhole(settings,
                            std::string(kNewSettings) + kLastVersionItem + kItemsEnd + "\n");
    }
    std::ifstream in(settings, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return false;
    // Any mention of the name counts as stamped, whatever value it holds, and the file is then
    // left unchanged.
    if (text.find(kLastVersionName) != std::string::npos) return true;
    const auto end = text.rfind(kItemsEnd);
    if (end == std::string::npos) return false;
    // Inserted just before the last closing tag, the entry becomes the final item of the list.
    text.insert(end, kLastVersionItem);
    return replaceWhole(settings, text);
}

}  // namespace lanterra::office

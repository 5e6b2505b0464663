// Settings our own LibreOffice profile carries before soffice starts with it.
//
// LibreOffice runs a drawing self-test at every start until the profile
// records the version it last started as, and only its windowed start-up
// records one: a profile used headless alone runs the test (a good third of
// a conversion's soffice time) at every conversion. The profile is stamped
// as having seen every version, so no start spends time on it.
#pragma once

#include <filesystem>

namespace lanterra::office {

// Makes sure profile/user/registrymodifications.xcu records a last version;
// creates the file (and folders) when the profile is new. A file of another
// shape is left as it is. False when the stamp could not be written.
bool stampProfileVersion(const std::filesystem::path& profile);

}  // namespace lanterra::office

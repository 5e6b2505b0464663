// The add-in's own button faces (its bitmap resources 101 to 106), drawn from
// small character maps so that they need no image files beside the library.
#pragma once

#include <cstdint>
#include <optional>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel {

enum FaceResource : int32_t {
    kFaceSlideExec = 101,
    kFaceSetting = 103,
    kFaceCardViewer = 104,
    kFaceHelp = 105,
    kFaceCommSetting = 106,
};

// nullopt for an id the add-in has no picture for.
std::optional<FacePicture> LoadFace(int32_t resourceId);

}  // namespace lanterra::vistrel

// The Qt window of the connection selection. Only this folder sees Qt.
#pragma once

#include <memory>

#include "pjsearch/Session.h"

namespace lanterra::pjsearch::views {

std::unique_ptr<SelectView> makeSelectWindow(Session& session);

}  // namespace lanterra::pjsearch::views

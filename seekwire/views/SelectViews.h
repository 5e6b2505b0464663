// The Qt window of the connection selection. Only this folder sees Qt; this
// header includes none of it.
#pragma once

#include <memory>

#include "seekwire/Session.h"

namespace lanterra::pjsearch::views {

// The window comes from the Qt module (liblanterra_qt.so), found by this
// entry's name, so libseekwire.so itself never maps Qt.
inline constexpr const char* kSelectWindowEntry = "pjsearch_make_select_window";
using SelectWindowEntry = SelectView*(Session&);

std::unique_ptr<SelectView> makeSelectWindow(Session& session);

}  // namespace lanterra::pjsearch::views

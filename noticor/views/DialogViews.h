// Qt views of the indicator and the connect dialog. Only this folder sees Qt:
// the views are built into the Qt module, and libnoticor.so reaches them by
// the entry names below once the UI port shows windows.
#pragma once

#include <memory>

#include "noticor/ConnectDialog.h"
#include "noticor/IndicDialog.h"

namespace lanterra::pjdisp::views {

std::unique_ptr<IndicatorView> makeIndicatorWindow(Indicator& indicator, const Strings& strings,
                                                   uint16_t userLanguageId);
std::unique_ptr<ConnectView> makeConnectWindow(ConnectDialog& dialog, const Strings& strings);

// The same factories as entries of the Qt module; the caller owns the view.
inline constexpr const char* kIndicatorWindowEntry = "pjdisp_make_indicator_window";
inline constexpr const char* kConnectWindowEntry = "pjdisp_make_connect_window";
using IndicatorWindowEntry = IndicatorView*(Indicator&, const Strings&, uint16_t);
using ConnectWindowEntry = ConnectView*(ConnectDialog&, const Strings&);

}  // namespace lanterra::pjdisp::views

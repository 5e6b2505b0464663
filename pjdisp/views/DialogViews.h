// Qt views of the indicator and the connect dialog. Only this folder sees Qt.
#pragma once

#include <memory>

#include "pjdisp/ConnectDialog.h"
#include "pjdisp/IndicDialog.h"

namespace lanterra::pjdisp::views {

std::unique_ptr<IndicatorView> makeIndicatorWindow(Indicator& indicator, const Strings& strings,
                                                   uint16_t userLanguageId);
std::unique_ptr<ConnectView> makeConnectWindow(ConnectDialog& dialog, const Strings& strings);

}  // namespace lanterra::pjdisp::views

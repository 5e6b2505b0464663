// The screen a slide show of Impress fills, as Impress itself places it: the
// presentation's display setting over the office's screens. Where a laptop
// panel and a projector are both connected (one X screen with two monitors,
// or two Wayland outputs) the show takes one of them, and its slides are
// fitted to that one.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <optional>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel::impress {

// Size of the screen the presentation's show takes (or takes when it starts),
// with the screen's colour depth. The office's own display setting stands in
// for a presentation that is not given. Nothing when the office tells no
// screen.
std::optional<ScreenInfo> showScreen(
    const css::uno::Reference<css::uno::XComponentContext>& context,
    const css::uno::Reference<css::beans::XPropertySet>& presentation);

}  // namespace lanterra::vistrel::impress

// The slide show's display setting as the office keeps it (Slide Show >
// Slide Show Settings > Presentation display), for windows that must know
// which screen a show takes before or without asking the presentation.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>

namespace lanterra::ui::office {

// kAutomaticDisplay when the setting cannot be read.
int showDisplaySetting(const css::uno::Reference<css::uno::XComponentContext>& context);

}  // namespace lanterra::ui::office

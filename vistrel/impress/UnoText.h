// Text crossing between the add-in and UNO (platform/ui/office).
#pragma once

#include "platform/ui/office/UnoText.h"

namespace lanterra::vistrel::impress {

using ui::office::fromUno;
using ui::office::sequenceOf;
using ui::office::toUno;

}  // namespace lanterra::vistrel::impress

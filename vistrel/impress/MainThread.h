// The office's main thread, as the extension uses it (platform/ui/office).
#pragma once

#include "platform/ui/office/MainThread.h"

namespace lanterra::vistrel::impress {

using ui::office::MainThreadTicker;
using ui::office::postToMainThread;
using ui::office::pumpImpressEvents;

}  // namespace lanterra::vistrel::impress

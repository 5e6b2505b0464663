// The application object of the office the user works in, reached through a
// RunningOfficeLink. ActivePresentation is the presentation open there; its
// slides come from one PDF of it made when they are first asked for, so that
// a conversion sees one state of the deck however the user goes on editing.
// Nothing here closes that presentation, saves it or quits the office: Close
// and Quit only let go of the link's copy.
//
// Presentations.Open and the window members are served by `opener` (a
// LibreOffice of the converter's own), so that a conversion of a file while
// the user's office runs neither loads the file there nor moves its window.
#pragma once

#include <memory>

#include "office/OfficePort.h"
#include "office/RunningOffice.h"

namespace lanterra::office {

std::shared_ptr<Application> runningOfficeApplication(std::shared_ptr<RunningOfficeLink> link,
                                                      std::shared_ptr<Application> opener);

}  // namespace lanterra::office

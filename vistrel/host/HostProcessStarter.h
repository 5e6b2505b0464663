// The process start port on this platform. Kept apart from the add-in's logic
// because it is made of the system's process calls.
#pragma once

#include <memory>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel {

// Starts a program named by its Windows path (a program "X.exe" that does not
// exist is looked for as "X", as programs are named here), with the arguments
// as they are, without a shell and without waiting; the child is reaped in
// the background so that none is left as a zombie.
std::shared_ptr<ProcessStarter> MakeHostProcessStarter();

}  // namespace lanterra::vistrel

// The UNO connection a running Impress with the Vistrel extension offers to
// this user's converter: a named pipe whose name comes from the user and the
// sandbox root, so two sandboxes (or two users) never reach each other's
// office.
#pragma once

#include <string>

namespace lanterra::office {

// "lanterra-<uid>-<16 hex digits of the sandbox root, or of "" without one>".
std::string runningOfficePipeName();

// What the office accepts on and a client connects to, for that pipe.
std::string runningOfficeConnection();

}  // namespace lanterra::office

// The exit status of pjctl. A failure of the control library exits with the
// library's error code without its sign (-3 "no projector response" exits
// with 3, -99 "cancelled" with 99, a projector error reply -111 with 111), so
// scripts see the same numbers the library's callers see. pjctl's own
// failures use 200 and up, above every code the library has.
#pragma once

namespace lanterra::pjctl::tool {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 200;           // a bad command line
constexpr int kExitTimeout = 201;         // --timeout ran out
constexpr int kExitLibraryMissing = 202;  // libseekwire.so or one of its exports missing
constexpr int kExitNoDevice = 203;        // no such device setting, or none to use
constexpr int kExitStandby = 204;         // send: the projector is in standby
constexpr int kExitSearchFailed = 205;    // the search could not run or did not finish
constexpr int kExitFault = 206;           // health: the projector reports a fault
constexpr int kExitOutput = 207;          // the result could not be written to stdout
constexpr int kExitAbnormal = 208;        // a projector's process ended without a result
constexpr int kExitInterrupted = 130;     // Ctrl-C or SIGTERM (not for watch, which ends so)

// The library's lowest code is -199; a code outside the library's range
// still exits as a failure.
constexpr int kLowestLibraryCode = -199;

// The exit status for a negative library result.
constexpr int exitForResult(int code) {
    return code >= 0 ? kExitOk : code >= kLowestLibraryCode ? -code : kExitUsage - 1;
}

}  // namespace lanterra::pjctl::tool

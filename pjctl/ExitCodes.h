// The exit status of pjctl. A failure of the control library exits with the
// library's error code without its sign (-3 "no projector response" exits
// with 3, -99 "cancelled" with 99, a projector error reply -111 with 111), so
// scripts see the same numbers the library's callers see. The one exception
// is -2 "no such port or connection": 2 is the usage error of every command
// line tool (pjdevices too), so -2 exits with 209. pjctl's own failures use
// 200 and up, above every code the library has.
#pragma once

namespace lanterra::pjctl::tool {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;             // a bad command line
constexpr int kExitTimeout = 201;         // --timeout ran out
constexpr int kExitLibraryMissing = 202;  // libseekwire.so or one of its exports missing
constexpr int kExitNoDevice = 203;        // no such device setting, or none to use
constexpr int kExitStandby = 204;         // send: the projector is in standby
constexpr int kExitSearchFailed = 205;    // the search could not run or did not finish
constexpr int kExitFault = 206;           // health: the projector reports a fault
constexpr int kExitOutput = 207;          // the result could not be written to stdout
constexpr int kExitAbnormal = 208;        // a projector's process ended without a result
constexpr int kExitNoConnection = 209;    // the library's -2: no such port or connection
// A PJLink projector's own error answers and what only PJLink has.
constexpr int kExitPjLinkUndefined = 210;    // ERR1: the projector does not know the command
constexpr int kExitPjLinkParameter = 211;    // ERR2: a value it does not take (no such input)
constexpr int kExitPjLinkUnavailable = 212;  // ERR3: not now (standby, warm-up, cool-down)
constexpr int kExitPjLinkFailure = 213;      // ERR4: the projector reports a failure
constexpr int kExitPjLinkPassword = 214;     // ERRA, or a password asked and none given
constexpr int kExitPjLinkProtocol = 215;     // an answer that breaks the protocol
constexpr int kExitPjLinkClassLacks = 216;   // class 2 only, or nothing PJLink has
constexpr int kExitPjLinkLibrary = 217;      // no socket, no free session, a bad argument
constexpr int kExitInterrupted = 130;        // Ctrl-C or SIGTERM (not for watch, which ends so)

// The library's lowest code is -199; a code outside the library's range
// still exits as a failure.
constexpr int kLowestLibraryCode = -199;
constexpr int kNoConnectionCode = -2;
constexpr int kExitUnknownCode = 199;

// The exit status for a negative library result.
constexpr int exitForResult(int code) {
    if (code >= 0) return kExitOk;
    if (code == kNoConnectionCode) return kExitNoConnection;
    return code >= kLowestLibraryCode ? -code : kExitUnknownCode;
}

}  // namespace lanterra::pjctl::tool

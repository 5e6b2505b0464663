// Arguments of the pictavo-cli commands: positional words, "--key value" or
// "--key=value" options, and the "--json" switch.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pictavo/frmIndexOwrite.h"

namespace lanterra::pictavo {

// How a pictavo-cli command ends, for the scripts that run it. A run stopped
// by a signal ends with 128 + the signal's number, as a shell reports it.
enum ExitStatus : int { kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitSignalBase = 128 };

struct CliArgs {
    bool help = false;  // --help or -h: print the usage and do nothing else
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
    bool json = false;
};

// "--help" or "-h" anywhere among the arguments.
bool WantsHelp(const std::vector<std::string>& args);

// nullopt after printing why (an unknown option, an option without a value).
std::optional<CliArgs> ParseCliArgs(const std::vector<std::string>& args, const char* command,
                                    const std::function<bool(const std::string&)>& known,
                                    std::ostream& err);

// "--overwrite ask|all|auto|skip" as the first answer of the overwrite
// question; ask when absent. nullopt after printing why.
std::optional<OverwriteState> OverwriteArgument(const CliArgs& args, const char* command,
                                                std::ostream& err);

}  // namespace lanterra::pictavo

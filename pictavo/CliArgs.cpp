/*
 * Turns a pictavo-cli command's argument list into positional words, named options and the json
 * switch, and reads the overwrite option into an OverwriteState. ParseCliArgs looks for help
 * first, then walks the list once, taking each option's value from after its "=" or from the next
 * argument. The caller's known predicate decides which keys are allowed. Every error prints one
 * line naming the command and yields nullopt.
 */
#include "pictavo/CliArgs.h"

#include <algorithm>
#include <ostream>

namespace lanterra::pictavo {

bool WantsHelp(const std::vector<std::string>& args) {
    return std::find_if(args.begin(), args.end(), [](const std::string& a) {
               return a == "--help" || a == "-h";
           }) != args.end();
}

std::optional<CliArgs> ParseCliArgs(const std::vector<std::string>& args, const char* command,
                                    const std::function<bool(const std::string&)>& known,
                                    std::ostream& err) {
    CliArgs parsed;
    // Help wins wherever it stands, whatever else is on the line.
    if (WantsHelp(args)) {
        parsed.help = true;
        return parsed;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            parsed.json = true;
            continue;
        }
        // Any word not starting with "--" is positional, a lone "-" included.
        if (a.rfind("--", 0) != 0) {
            parsed.positional.push_back(a);
            continue;
        }
        // "--drive=E:" and "--drive E:" both give key "drive" and value "E:"; the second form
        // consumes the next argument through ++i.
        std::string key = a.substr(2), value;
        if (const auto eq = key.find('='); eq != std::string::npos) {
            value = key.substr(eq + 1);
            key.resize(eq);
        } else if (i + 1 < args.size()) {
            // The next word is taken as the value even when it itself starts with "--".
            value = args[++i];
        } else {
            err << "pictavo-cli " << command << ": --" << key << " needs a value\n";
            return std::nullopt;
        }
        // The key is checked only after a value is found, so an unknown option last on the line is
        // reported as needing a value.
        if (!known(key)) {
            err << "pictavo-cli " << command << ": unknown option --" << key << "\n";
            return std::nullopt;
        }
        // A repeated key keeps its last value.
        parsed.named[key] = value;
    }
    return parsed;
}

std::optional<OverwriteState> OverwriteArgument(const CliArgs& args, const char* command,
                                                std::ostream& err) {
    const auto it = args.named.find("overwrite");
    const std::string mode = it == args.named.end() ? "ask" : it->second;
    if (mode == "ask") return OverwriteState{};  // as the dialog would
    if (mode == "all") return OverwriteState{0, false};
    if (mode == "auto") return OverwriteState{1, false};
    if (mode == "skip") return OverwriteState{2, false};
    err << "pictavo-cli " << command << ": --overwrite takes ask, all, auto or skip\n";
    return std::nullopt;
}

}  // namespace lanterra::pictavo

// pictavo-cli: the converter's batch front end.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "imaging/LiqQuantizer.h"
#include "pictavo/CliArgs.h"
#include "pictavo/ConvertCommand.h"
#include "pictavo/IndexCommands.h"
#include "pictavo/SettingsCommand.h"
#include "platform/ui/CommandLineUi.h"
#include "platform/version/ProgramVersion.h"

namespace {

// Lists each command with its options and the exit statuses; a single command's usage comes from
// that command's own --help handling.
void usage(std::ostream& out) {
    out << "usage: pictavo-cli COMMAND [options]\n"
           "\n"
           "commands:\n"
           "  settings [--json] [--set KEY=VALUE]...\n"
           "      print the effective settings of pictavo3.ini; --set changes a key by the\n"
           "      same rules as reading the file and saves the file.\n"
           "  index IMAGES... --drive X: --name NAME [--overwrite ask|all|auto|skip]\n"
           "      write a viewer index of the images (BMP, JPEG, PNG, GIF) to drive X:, through\n"
           "      the same checks as the converter; the images are copied, never moved.\n"
           "  convert PRESENTATION --drive X: --name NAME [--overwrite ask|all|auto|skip]\n"
           "          [--resolution CODE] [--format INDEX] [--aspect 0|1] [--timer S] [--table "
           "0|1]\n"
           "      convert every slide (up to 400) with the presentation program and write\n"
           "      them as a viewer index; the flags override pictavo3.ini for this run.\n"
           "      --running instead of PRESENTATION converts the presentation open in the\n"
           "      running Impress (with the Vistrel extension) and leaves it open.\n"
           "  delete --drive X: --name NAME\n"
           "      delete the index NAME and everything it put on the drive.\n"
           "  list --drive X: [--json]\n"
           "      the indexes of a drive, newest first, with their slide counts.\n"
           "  --drive also takes a folder, which then stands for the drive.\n"
           "  COMMAND --help prints the usage of one command.\n"
           "\n"
           "No window is shown unless LANTERRA_UI=qt; the system's messages go to stderr.\n"
           "exit status: 0 done, 1 failed (the message says why), 2 bad arguments,\n"
           "  130 interrupted (SIGINT), 143 terminated (SIGTERM).\n";
}

}  // namespace

int main(int argc, char** argv) {
    // A version request is answered before anything else is set up, and its status is returned
    // directly.
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("pictavo-cli");
    // The quantizer is installed before any command runs, as the converter program does too, so
    // every command that quantizes images uses the same one.
    lanterra::imaging::setQuantizer(lanterra::imaging::makeLiqQuantizer());
    // The commands echo the boxes they mean to show on their own error stream.
    lanterra::ui::useCommandLineUi(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // With no arguments at all the usage is an error and goes to stderr with exit 2; asked for
        // by --help or -h it goes to stdout with exit 0.
        usage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? lanterra::pictavo::kExitUsage : lanterra::pictavo::kExitDone;
    }
    // The command name is copied before the erase and then removed from the list, so each command
    // sees only its own options, starting at index 0.
    const std::string command = args[0];
    args.erase(args.begin());
    // Command names match exactly and case-sensitively; anything else reaches the unknown-command
    // message below.
    if (command == "settings")
        return lanterra::pictavo::RunSettingsCommand(args, std::cout, std::cerr);
    if (command == "index") return lanterra::pictavo::RunIndexCommand(args, std::cout, std::cerr);
    if (command == "convert")
        return lanterra::pictavo::RunConvertCommand(args, std::cout, std::cerr);
    if (command == "delete") return lanterra::pictavo::RunDeleteCommand(args, std::cout, std::cerr);
    if (command == "list") return lanterra::pictavo::RunListCommand(args, std::cout, std::cerr);
    // An unknown command prints its name and then the full usage on stderr, exiting with the
    // bad-argument status 2.
    std::cerr << "pictavo-cli: unknown command '" << command << "'\n";
    usage(std::cerr);
    return lanterra::pictavo::kExitUsage;
}

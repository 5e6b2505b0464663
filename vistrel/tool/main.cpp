// vistrel-host: runs the add-in on the scripted presentation program from a
// script of steps (vistrel/tool/HostScript.h), so that the whole road of a show
// can be watched against a projector or pjsim without a presentation program.
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/version/ProgramVersion.h"
#include "vistrel/tool/HostScript.h"

int main(int argc, char** argv) {
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("vistrel-host");
    if (argc > 2 ||
        (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))) {
        std::cout << "usage: vistrel-host [SCRIPT]   (the steps are read from standard input "
                     "without SCRIPT or with -)\n"
                     "steps: open N [WxH] [NAME] [unsaved] | new N [WxH] | connect [MODE] |\n"
                     "       projector HOST[:PORT] | press run|viewer|comm|setting|help|TAG |\n"
                     "       show | next | build | end | close | edit | save |\n"
                     "       screen W H [BITS] | wait MS | bars | disconnect [MODE]\n";
        return argc > 2 ? 2 : 0;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        file.open(argv[1]);
        if (!file) {
            std::cerr << "vistrel-host: cannot read " << argv[1] << "\n";
            return 2;
        }
        in = &file;
    }
    int bad = 0;
    {
        lanterra::vistrel::tool::HostScript script(std::cout);
        bad = script.run(*in);
    }
    std::cout.flush();
    return bad == 0 ? 0 : 1;
}

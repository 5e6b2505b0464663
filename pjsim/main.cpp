// pjsim: a projector to try the control library against, on TCP and on a
// pseudo-terminal. See --help.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "pjsim/PjlinkFace.h"
#include "pjsim/SearchResponder.h"
#include "pjsim/Simulator.h"
#include "platform/version/ProgramVersion.h"

using namespace lanterra::pjsim;

namespace {

// Set only by the signal handler and read by the main loop, which checks it every 200 ms;
// sig_atomic_t keeps the store from the handler well defined.
volatile std::sig_atomic_t g_stop = 0;
// Only raises the flag; the loop then stops the PJLink face and the simulator outside the handler.
void onSignal(int) {
    g_stop = 1;
}

const char* kHelp = R"(Usage: pjsim [options]

A simulated projector. It answers the projector command set (power, input,
mutes, gains, status and information queries, viewer file transfer, logo
upload) from a state of its own and keeps the files it receives.

Links (any number; without one or --pjlink, --tcp 127.0.0.1:7142 is used):
  --tcp [ADDRESS:]PORT   listen on TCP; PORT 0 picks a free port. ADDRESS may
                         be any loopback address (127.0.0.2 ...).
  --pty                  open a pseudo-terminal; its path is printed
  --com N                with --pty: link <ports>/comN to the pseudo-terminal
  --usb N                with --pty: link <ports>/usbN to the pseudo-terminal
                         (<ports> is $LANTERRA_ROOT/ports, else /dev)
  --search [ADDRESS:]PORT  answer projector search datagrams on UDP; ADDRESS
                         0.0.0.0 (the default) hears broadcasts, PORT 0 picks
                         a free port; the first --tcp port is advertised and
                         answers come from the first --tcp address

State:
  --name TEXT            projector name (default PJSIM)
  --off                  start in standby
  --cooling              lamp cooling (logo upload stops, status shows it)
  --warm-up SECONDS      the lamp warms up this long after power on (default 0)
  --cool-down SECONDS    the lamp cools this long after power off (default 5)
  --accept-in-standby    carry out every command in standby (default: refuse
                         all but power, status and information queries with
                         error 02 0D, as a projector does)
  --screen WxH           viewer screen size (default 1024x768)
  --no-viewer            no viewer file support
  --accept-oversize      take images larger than the screen (default: refuse
                         them with error 05 01 so the sender fits the image)
  --no-cache             no image cache   --cache-full  the cache is full

Faults (repeatable):
  --fault SPEC           SPEC = ACTION[@CCCC][xCOUNT], CCCC the command code in
                         hex (e.g. 00C0), COUNT how often (default always).
                         ACTION: silence | delay=MS | other-first |
                         error=E1,E2 | wrong-length | drop
                         (a command answered with error=... is not carried out)
  --drop-at-block K      reset the link when viewer block K arrives
  --refuse               refuse connections (no listener)

PJLink (the same projector, also answering the open PJLink protocol):
  --pjlink [ADDRESS:]PORT     listen for PJLink on TCP (PORT 0 picks one)
  --pjlink-password P         ask for this password (default: none)
  --pjlink-class 1|2          the class answered (default 1)
  --pjlink-search [ADDRESS:]PORT  class 2: answer %2SRCH on UDP (ADDRESS
                              0.0.0.0 by default hears broadcasts); answers
                              and notices come from the --pjlink ADDRESS, with
                              the MAC 02:PP:AA:AA:AA:AA made of its port and
                              address
  --pjlink-notify ADDRESS:PORT    class 2: send status notices there (default:
                              UDP 4352 of the last client that sent a command)
  --pjlink-busy-warming       answer ERR3 to POWR, INPT, AVMT, ERST and LAMP
                              queries while the lamp warms up or cools down,
                              as some projectors do
  --pjlink-delay MS           answer each PJLink command after MS milliseconds,
                              as a projector's own processor does (default 0)

Output:
  --save DIR             write received viewer files and logos into DIR
  --verbose              print every command and reply in hex, and the file shown
  --help                 this text

Prints "tcp ADDRESS:PORT" and "pty PATH" for each link, then "ready", and
runs until interrupted.
)";

// Applied before parsing so a command line without --cool-down still cools for 5 s, as the help
// text says.
constexpr int kDefaultCoolDownMs = 5000;
// Upper bound for --warm-up and --cool-down; the error text in milliseconds() names the same 600.
constexpr double kLongestLampChangeSeconds = 600;
// Upper bound for --pjlink-delay; the error text at the check names the same 60000.
constexpr int kMaxPjLinkDelayMs = 60000;

// Turns a seconds value into whole milliseconds, for example "1.5" into 1500 and "0.0004" into 0,
// since the cast truncates.
int milliseconds(const std::string& option, const std::string& text) {
    size_t used = 0;
    double seconds = -1;
    // A parse failure leaves used at 0, so the check below rejects the text without a separate
    // error path.
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
    }
    // Trailing text such as "2s" fails the used check. The negated range test also rejects NaN,
    // which fails every comparison.
    if (used != text.size() || !(seconds >= 0 && seconds <= kLongestLampChangeSeconds))
        throw std::runtime_error(option + " takes 0 to 600 seconds, not \"" + text + "\"");
    return int(seconds * 1000);
}

// Reads ACTION[@CCCC][xCOUNT] from the end backwards. Example "delay=300@00C0x2": count 2, s
// becomes "delay=300@00C0", command 0x00C0, then action delay with delayMs 300. Returns false for
// an unknown action or an error value with no comma. A failed number parse throws, and main
// reports that like any other bad option.
bool parseFault(const std::string& option, FaultRule& rule) {
    std::string s = option;
    // The x suffix is taken only when digits follow the last x right up to the end, so a trailing
    // "x" with no digits stays part of the action.
    if (auto x = s.rfind('x'); x != std::string::npos && x + 1 < s.size() &&
                               s.find_first_not_of("0123456789", x + 1) == std::string::npos) {
        rule.count = std::stoi(s.substr(x + 1));
        s = s.substr(0, x);
    }
    if (auto at = s.find('@'); at != std::string::npos) {
        // Only the code part after '@' is read as hex, so "00C0" is 0x00C0; fields not named in
        // the spec keep FaultRule's defaults.
        rule.command = int(std::stoul(s.substr(at + 1), nullptr, 16));
        s = s.substr(0, at);
    }
    // Without '=' the whole string is the action and value is empty; only delay and error read
    // value.
    std::string action = s.substr(0, s.find('='));
    std::string value = s.find('=') == std::string::npos ? "" : s.substr(s.find('=') + 1);
    if (action == "silence") {
        rule.action = FaultRule::Action::Silence;
    } else if (action == "delay") {
        rule.action = FaultRule::Action::Delay;
        rule.delayMs = std::stoi(value);
    } else if (action == "other-first") {
        rule.action = FaultRule::Action::OtherReplyFirst;
    } else if (action == "error") {
        rule.action = FaultRule::Action::ErrorReply;
        auto comma = value.find(',');
        if (comma == std::string::npos) return false;
        // E1 and E2 are read as decimal, so "error=2,18" gives the bytes 2 and 18.
        rule.e1 = uint8_t(std::stoi(value.substr(0, comma)));
        rule.e2 = uint8_t(std::stoi(value.substr(comma + 1)));
    } else if (action == "wrong-length") {
        rule.action = FaultRule::Action::WrongLength;
    } else if (action == "drop") {
        rule.action = FaultRule::Action::Drop;
    } else {
        return false;
    }
    return true;
}

// Formats at most the first 48 bytes as "XX " groups and adds "..." when there are more, keeping
// each verbose line short.
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Holds two hex digits, a space and the terminating zero that snprintf writes.
    char b[4];
    for (size_t i = 0; i < bytes.size() && i < 48; ++i) {
        std::snprintf(b, sizeof b, "%02X ", bytes[i]);
        out += b;
    }
    if (bytes.size() > 48) out += "...";
    return out;
}

// "ADDRESS:PORT" or "PORT" into its address (fallback when none) and port.
std::pair<std::string, uint16_t> addressAndPort(const std::string& option,
                                                const std::string& fallback) {
    auto colon = option.rfind(':');
    if (colon == std::string::npos) return {fallback, uint16_t(std::stoi(option))};
    return {option.substr(0, colon), uint16_t(std::stoi(option.substr(colon + 1)))};
}

// Keeps only the part after the last slash or backslash, so "C:\S\A.JPG" becomes "A.JPG". Any NUL
// byte left becomes '_', and an empty result becomes "file". The saved name therefore never
// reaches outside the save directory.
std::string safeName(std::string name) {
    auto slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name)
        if (c == '\0' || c == '/' || c == '\\') c = '_';
    return name.empty() ? "file" : name;
}

}  // namespace

// Parses all options into local settings first, and only then configures and starts the simulator.
// Parse errors exit with 2; a link that cannot be opened exits with 1.
int main(int argc, char** argv) {
    // Answered before anything else, so a version request neither parses options nor opens links.
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("pjsim");
    Simulator sim;
    ProjectorState state;
    state.coolDownMs = kDefaultCoolDownMs;
    // Refusal in standby is on unless --accept-in-standby turns it off, which matches the help
    // text.
    state.refuseInStandby = true;
    std::vector<std::string> tcp;
    bool pty = false, verbose = false, refuse = false;
    int com = 0, usb = 0, dropAt = -1;
    std::string saveDir;
    std::string search;
    std::vector<FaultRule> faults;
    PjlinkSettings pjlink;
    std::string pjlinkListen, pjlinkSearch, pjlinkNotify;

    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            // Takes the option's value and moves i past it, so the loop does not read the value as
            // an option. It throws when the option is last on the line.
            auto next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
                return argv[++i];
            };
            if (a == "--help" || a == "-h") {
                std::cout << kHelp;
                return 0;
            } else if (a == "--tcp") {
                tcp.push_back(next());
            } else if (a == "--search") {
                search = next();
            } else if (a == "--pjlink") {
                pjlinkListen = next();
            } else if (a == "--pjlink-password") {
                pjlink.password = next();
            } else if (a == "--pjlink-class") {
                pjlink.projectorClass = std::stoi(next());
                if (pjlink.projectorClass != 1 && pjlink.projectorClass != 2)
                    throw std::runtime_error("--pjlink-class takes 1 or 2");
            } else if (a == "--pjlink-search") {
                pjlinkSearch = next();
            } else if (a == "--pjlink-busy-warming") {
                pjlink.busyWhileLampChanges = true;
            } else if (a == "--pjlink-delay") {
                pjlink.replyDelayMs = std::stoi(next());
                if (pjlink.replyDelayMs < 0 || pjlink.replyDelayMs > kMaxPjLinkDelayMs)
                    throw std::runtime_error("--pjlink-delay takes 0 to 60000 milliseconds");
            } else if (a == "--pjlink-notify") {
                pjlinkNotify = next();
            } else if (a == "--pty") {
                pty = true;
            } else if (a == "--com") {
                com = std::stoi(next());
            } else if (a == "--usb") {
                usb = std::stoi(next());
            } else if (a == "--name") {
                state.name = next();
            } else if (a == "--off") {
                state.power = false;
            } else if (a == "--cooling") {
                // Cooling implies standby: power goes off together with the lamp's cooling flag.
                state.power = false;
                state.lampCooling = true;
            } else if (a == "--warm-up") {
                state.warmUpMs = milliseconds(a, next());
            } else if (a == "--cool-down") {
                state.coolDownMs = milliseconds(a, next());
            } else if (a == "--accept-in-standby") {
                state.refuseInStandby = false;
            } else if (a == "--screen") {
                std::string v = next();
                // "1280x800" splits at the first 'x' into 1280 and 800; each number is cast to 16
                // bits.
                auto x = v.find('x');
                if (x == std::string::npos) throw std::runtime_error("--screen needs WxH");
                state.screenWidth = uint16_t(std::stoi(v.substr(0, x)));
                state.screenHeight = uint16_t(std::stoi(v.substr(x + 1)));
            } else if (a == "--no-viewer") {
                state.viewerSupported = false;
            } else if (a == "--accept-oversize") {
                state.refuseOversize = false;
            } else if (a == "--no-cache") {
                state.hasCache = false;
            } else if (a == "--cache-full") {
                state.cacheFull = true;
            } else if (a == "--fault") {
                FaultRule rule;
                std::string option = next();
                if (!parseFault(option, rule)) throw std::runtime_error("bad fault: " + option);
                faults.push_back(rule);
            } else if (a == "--drop-at-block") {
                dropAt = std::stoi(next());
            } else if (a == "--refuse") {
                refuse = true;
            } else if (a == "--save") {
                saveDir = next();
            } else if (a == "--verbose") {
                verbose = true;
            } else {
                throw std::runtime_error("unknown option " + a + " (see --help)");
            }
        }
    } catch (const std::exception& e) {
        // Every parse problem lands here, including exceptions from stoi/stoul on non-numeric
        // values and from parseFault's number parsing.
        std::cerr << "pjsim: " << e.what() << "\n";
        return 2;
    }

    // The state goes in before any link opens, so the first client already sees it.
    sim.setState(state);
    for (const auto& f : faults) sim.addFault(f);
    if (dropAt >= 0) sim.dropAtViewerBlock(dropAt);
    if (verbose) {
        // Prints each command and every frame of its reply in hex; the flush lets a reader on a
        // pipe see each exchange at once.
        sim.onCommand([](const std::vector<uint8_t>& command, const Response& response) {
            std::printf("< %s\n", hex(command).c_str());
            for (const auto& f : response.frames) std::printf("> %s\n", hex(f).c_str());
            if (response.drop) std::printf("> (link dropped)\n");
            std::fflush(stdout);
        });
    }
    // The default link applies only when no TCP, pseudo-terminal or PJLink link was asked for;
    // --search alone still gets the default TCP listener.
    if (tcp.empty() && !pty && pjlinkListen.empty()) tcp.push_back("127.0.0.1:7142");
    int firstTcpPort = 0;
    std::string firstTcpAddress;
    for (const auto& option : tcp) {
        std::string address = "127.0.0.1";
        std::string port = option;
        if (auto colon = option.rfind(':'); colon != std::string::npos) {
            address = option.substr(0, colon);
            port = option.substr(colon + 1);
        }
        // Port 0 comes back as the port the system picked, and that is what gets printed and
        // advertised.
        int bound = sim.startTcp(address, uint16_t(std::stoi(port)));
        if (bound < 0) {
            std::cerr << "pjsim: cannot listen on " << option << "\n";
            return 1;
        }
        std::printf("tcp %s:%d\n", address.c_str(), bound);
        // A successful bind returns a nonzero port, so only the first --tcp is recorded; it is the
        // one --search advertises.
        if (firstTcpPort == 0) {
            firstTcpPort = bound;
            firstTcpAddress = address;
        }
    }
    // Built even when --search is absent; it is started only below.
    SearchResponder responder(sim);
    if (!search.empty()) {
        std::string address = "0.0.0.0";
        std::string port = search;
        if (auto colon = search.rfind(':'); colon != std::string::npos) {
            address = search.substr(0, colon);
            port = search.substr(colon + 1);
        }
        // Answers from the address the projector is reached at; one that
        // listens on every address answers from the system's choice.
        const std::string answerFrom =
            firstTcpAddress == "0.0.0.0" || firstTcpAddress.empty() ? "" : firstTcpAddress;
        // The advertised port is 0 when no TCP listener was opened.
        int bound =
            responder.start(address, uint16_t(std::stoi(port)), uint16_t(firstTcpPort), answerFrom);
        if (bound < 0) {
            std::cerr << "pjsim: cannot answer searches on " << search << "\n";
            return 1;
        }
        std::printf("search udp %s:%d\n", address.c_str(), bound);
    }
    // Built in all cases, because stop() is called on it at exit whether or not it was started.
    PjlinkFace pjlinkFace(sim, pjlink);
    if (!pjlinkListen.empty()) {
        auto [address, port] = addressAndPort(pjlinkListen, "127.0.0.1");
        // Without --pjlink-search, "0" only fills the pair, and -1 is passed as the UDP port
        // below.
        auto [udpAddress, udpPort] =
            addressAndPort(pjlinkSearch.empty() ? "0" : pjlinkSearch, "0.0.0.0");
        int bound =
            pjlinkFace.start(address, port, pjlinkSearch.empty() ? -1 : udpPort, udpAddress);
        if (bound < 0) {
            std::cerr << "pjsim: cannot answer PJLink on " << pjlinkListen << "\n";
            return 1;
        }
        std::printf("pjlink tcp %s:%d\n", address.c_str(), bound);
        if (!pjlinkSearch.empty())
            std::printf("pjlink search udp %s:%d\n", udpAddress.c_str(), pjlinkFace.udpPort());
        if (!pjlinkNotify.empty()) {
            auto [notifyAddress, notifyPort] = addressAndPort(pjlinkNotify, "127.0.0.1");
            pjlinkFace.notifyTo(notifyAddress, notifyPort);
            // Sent only when a notice target was given on the command line, after that target is
            // set.
            pjlinkFace.sendLinkUp();
        }
    }
    // The pseudo-terminal opens after the network links, so its path prints after their lines.
    if (pty) {
        std::string path = sim.startPty(com, usb);
        if (path.empty()) {
            std::cerr << "pjsim: cannot open a pseudo-terminal\n";
            return 1;
        }
        std::printf("pty %s\n", path.c_str());
    }
    // Refusal is applied after every listener has bound, so the ports printed above are already
    // known. Per Simulator, the listeners close now and listen again on the same ports when
    // refusal ends.
    if (refuse) sim.refuseConnections(true);
    // "ready" comes only after every link line; a parent process can wait for it before
    // connecting. The flush matters when stdout is a pipe.
    std::printf("ready\n");
    std::fflush(stdout);

    // Handlers are installed only after "ready"; until then a signal has its default effect.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // saved counts the files already written, so each pass writes only files that arrived since
    // the last one.
    size_t saved = 0;
    bool logoSaved = false;
    std::string showing;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (verbose) {
            // Prints only when the shown file changes, not on every 200 ms tick.
            if (std::string now = sim.onScreen(); now != showing) {
                showing = now;
                std::printf("showing %s\n", showing.c_str());
                std::fflush(stdout);
            }
        }
        if (saveDir.empty()) continue;
        std::error_code ec;
        // Created on every pass with errors ignored, so a directory removed while running is made
        // again.
        std::filesystem::create_directories(saveDir, ec);
        auto files = sim.viewerFiles();
        // File k (from 1) is written as "k-NAME". For example, the second file received as
        // C:\S\A.JPG becomes "2-A.JPG".
        for (; saved < files.size(); ++saved) {
            auto path = std::filesystem::path(saveDir) /
                        (std::to_string(saved + 1) + "-" + safeName(files[saved].name));
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(files[saved].bytes.data()),
                       std::streamsize(files[saved].bytes.size()));
            std::printf("saved %s\n", path.c_str());
            std::fflush(stdout);
        }
        // Only the first logo seen is written; a later upload is not saved again.
        if (auto logo = sim.logo(); logo && !logoSaved) {
            static const char* ext[] = {"bmp", "jpg", "gif", "png"};
            // Masking with 3 keeps the index inside the four extensions, whatever the format
            // value.
            auto path =
                std::filesystem::path(saveDir) / (std::string("logo.") + ext[logo->format & 3]);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(logo->bytes.data()),
                       std::streamsize(logo->bytes.size()));
            std::printf("saved %s\n", path.c_str());
            std::fflush(stdout);
            logoSaved = true;
        }
    }
    // The PJLink face stops before the simulator it was built on.
    pjlinkFace.stop();
    sim.stop();
    return 0;
}

/*
 * Runs a line-based script against the add-in on a scripted presentation host and writes what
 * happens to an output stream. Impl's constructor replaces the process-wide UI with a TellingUi
 * around either the Qt UI or the headless UI, then creates the host and the add-in and echoes
 * every host event. Its destructor undoes this in reverse order. Each step echoes its line and
 * dispatches the verb in run. settle then pumps messages until the search and its timers stop, and
 * report prints new exports and any change in the command bars. HostScript::run feeds every input
 * line through step and counts the failures.
 */
#include "vistrel/tool/HostScript.h"

#include <chrono>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>

#include "platform/ui/ForwardingUi.h"
#include "platform/ui/Ui.h"
#include "vistrel/AddInDesigner1.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/testing/ScriptedHost.h"
#include "vistrel/views/frmPVSetView.h"

namespace lanterra::vistrel::tool {

namespace ui = lanterra::ui;

namespace {

// How long a step may leave the search and its timers running before the
// next step comes.
constexpr auto kSettleLimit = std::chrono::seconds(30);

// Replaces each CRLF pair with " / " so that a multi-line message prints on one output line, e.g.
// "a\r\nb" becomes "a / b". The search resumes at the replaced position, where no CRLF can start.
std::string oneLine(std::string text) {
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.replace(at, 2, " / ");
    return text;
}

// The UI the script runs on, telling each message box on the way.
class TellingUi final : public ui::ForwardingUi {
  public:
    TellingUi(std::shared_ptr<ui::Ui> inner, std::ostream& out)
        : ForwardingUi(std::move(inner)), out_(out) {}
    // The wrapped UI answers first and the log line is written afterwards. The answer is passed
    // back unchanged.
    int messageBox(const ui::MessageBox& box) override {
        int answer = inner().messageBox(box);
        out_ << "message [" << box.caption << "] " << oneLine(box.text) << "\n";
        return answer;
    }
    // A running show's message, which leaves the keys to the show.
    NoticeId showNotice(const ui::MessageBox& box) override {
        // Logged before the notice is forwarded, the reverse of messageBox's order.
        out_ << "notice [" << box.caption << "] " << oneLine(box.text) << "\n";
        return inner().showNotice(box);
    }

  private:
    // Borrowed stream, so it must outlive this UI object, which stays installed until Impl's
    // destructor restores the previous UI.
    std::ostream& out_;
};

// Splits "WxH" at the first 'x' into two doubles, e.g. "800x600" gives w=800 and h=600. The result
// is false for a word without 'x', for a side stod cannot parse (as in "x600", where it throws on
// the empty left side), or for a size that is not positive.
bool parseSize(const std::string& word, double& w, double& h) {
    auto x = word.find('x');
    if (x == std::string::npos) return false;
    try {
        w = std::stod(word.substr(0, x));
        h = std::stod(word.substr(x + 1));
    } catch (...) {
        return false;
    }
    return w > 0 && h > 0;
}

// Maps the short script names to the add-in's menu control tags. Any other word passes through as
// a literal tag, so "press" can reach any control by its tag.
std::string commandTag(const std::string& what) {
    if (what == "run") return std::string(kTagMenuSlideExec);
    if (what == "viewer") return std::string(kTagMenuCardViewer);
    if (what == "comm") return std::string(kTagMenuCommSetting);
    if (what == "setting") return std::string(kTagMenuSetting);
    if (what == "help") return std::string(kTagMenuHelp);
    return what;
}

}  // namespace

struct HostScript::Impl {
    explicit Impl(std::ostream& o) : out(o) {
        // Only the exact value "qt" selects the Qt UI. An unset variable or any other value runs
        // headless.
        const char* mode = std::getenv("LANTERRA_UI");
        const bool windows = mode && std::string(mode) == "qt";
        auto inner = windows ? ui::makeQtUi() : ui::makeHeadlessUi();
        // setUi hands back the UI it replaced; it is kept so the destructor can put it back.
        previousUi = ui::setUi(std::make_shared<TellingUi>(inner, out));
        host = std::make_unique<testing::ScriptedHost>();
        addIn = std::make_unique<AddInDesigner1>();
        // The callback captures this. host is destroyed inside the destructor body, before the out
        // reference ends, so every event it reports still finds the stream.
        host->onEvent([this](const std::string& e) { out << "event " << e << "\n"; });
    }
    ~Impl() {
        // The order is: disconnect while both host and add-in exist, take the view off the
        // settings form while the add-in's state still exists, drop the add-in before the host,
        // and only then restore the previous UI.
        if (host->connected()) host->disconnect(kRemoveHostShutdown);
        if (AddInState* state = addIn->state()) RemoveSettingsFormView(state->settingsForm);
        addIn.reset();
        host.reset();
        ui::setUi(previousUi);
    }

    // Lets the search window and the slide that waits for it run their course.
    void settle() {
        // Waits at most kSettleLimit; a search that never ends costs the step thirty seconds and
        // is then left running.
        auto until = std::chrono::steady_clock::now() + kSettleLimit;
        // The search counts as running while a selection window handle is set or either of the
        // search dialog's two timers is enabled. With no add-in state there is nothing to wait
        // for.
        auto searching = [this] {
            const AddInState* state = addIn->state();
            return state &&
                   (state->select.handle != 0 || state->searchCallDlg.callBackTimerEnabled() ||
                    state->searchCallDlg.slideTransferTimerEnabled());
        };
        while (std::chrono::steady_clock::now() < until && searching()) {
            // Pumping lets the timers fire and the window finish. The 2 ms sleep keeps the loop
            // from spinning.
            ui::ui().pumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Prints only exports added since the last report, using exportsSeen as a high-water mark. The
    // bars are printed only when their description differs from the one last printed, so an
    // unchanged step adds no bars output.
    void report() {
        auto exports = host->exports();
        for (size_t i = exportsSeen; i < exports.size(); ++i)
            out << "export slide " << exports[i].slide << " " << exports[i].width << "x"
                << exports[i].height << " " << exports[i].file << "\n";
        exportsSeen = exports.size();
        std::string now = host->describeBars();
        if (now != bars) {
            out << "bars:\n" << now;
            bars = now;
        }
    }

    bool step(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        // An empty line, or one whose first word starts with '#', counts as success without echo,
        // settle or report.
        if (!(words >> verb) || verb[0] == '#') return true;
        out << "> " << line << "\n";
        bool ok = run(verb, words);
        if (!ok) out << "error: cannot do \"" << line << "\"\n";
        // settle and report run after failed steps too, so any partial effect of a bad step still
        // shows.
        settle();
        report();
        return ok;
    }

    // Returns false for an unknown verb or for a missing or invalid required argument. Optional
    // trailing arguments keep their defaults when absent.
    bool run(const std::string& verb, std::istringstream& words) {
        if (verb == "open" || verb == "new") {
            testing::PresentationSetup setup;
            if (!(words >> setup.slides) || setup.slides < 1) return false;
            std::string word;
            setup.fullName =
                verb == "new" ? "Presentation" + std::to_string(++untitled) : "C:\\talks\\talk.ppt";
            setup.saved = verb != "new";
            while (words >> word) {
                if (word == "unsaved")
                    setup.saved = false;
                else if (!parseSize(word, setup.width, setup.height))
                    setup.fullName =
                        word.find('\\') == std::string::npos ? "C:\\talks\\" + word : word;
            }
            verb == "new" ? host->newPresentation(setup) : host->open(setup);
            return true;
        }
        if (verb == "connect") {
            int mode = kConnectStartup;
            // A missing mode leaves kConnectStartup, and the number is cast straight to
            // ConnectMode.
            words >> mode;
            host->connect(*addIn, static_cast<ConnectMode>(mode));
            // The settings form of this connection gets its window.
            if (AddInState* state = addIn->state()) InstallSettingsFormView(state->settingsForm);
            return true;
        }
        if (verb == "disconnect") {
            int mode = kRemoveHostShutdown;
            words >> mode;
            // Fails when nothing is connected, whereas the destructor disconnects only a live
            // connection.
            if (!host->connected()) return false;
            host->disconnect(static_cast<RemoveMode>(mode));
            return true;
        }
        if (verb == "projector") {
            std::string where;
            AddInState* state = addIn->state();
            if (!(words >> where) || !host->connected() || !state) return false;
            auto colon = where.rfind(':');
            DeviceSetting& d = state->settings.device;
            d.SelectDevice = NETSETRA_LAN;
            d.LanType = 0;
            std::string address = colon == std::string::npos ? where : where.substr(0, colon);
            // The address and its terminating NUL must fit in LanAddress, so an address of sizeof
            // LanAddress characters or more fails the step.
            if (address.size() >= sizeof d.LanAddress) return false;
            std::snprintf(d.LanAddress, sizeof d.LanAddress, "%s", address.c_str());
            if (colon != std::string::npos) {
                try {
                    d.LanPortNo = static_cast<uint32_t>(std::stoul(where.substr(colon + 1)));
                } catch (...) {
                    return false;
                }
            }
            // Flagged as selected so that the LAN device filled in above counts as the chosen
            // connection.
            state->select.connectionSelected = 1;
            return true;
        }
        if (verb == "press") {
            std::string what;
            return (words >> what) && host->press(commandTag(what));
        }
        if (verb == "show") return host->startShowByProgram();
        if (verb == "next") return host->nextSlide();
        if (verb == "build") return host->nextBuild();
        if (verb == "end") return host->endShow();
        if (verb == "close") return host->closeActive();
        if (verb == "edit" || verb == "save") {
            // edit and save only set the active presentation's saved flag, and both fail when no
            // presentation is open.
            if (host->presentationCount() == 0) return false;
            host->setSaved(verb == "save");
            return true;
        }
        if (verb == "screen") {
            ScreenInfo s = host->screen();
            // Works on a copy of the current screen, so a rejected step leaves the host's screen
            // unchanged. Width and height are required and positive; an absent bit depth keeps the
            // current one.
            if (!(words >> s.width >> s.height) || s.width <= 0 || s.height <= 0) return false;
            words >> s.bitsPerPixel;
            host->screen() = s;
            return true;
        }
        if (verb == "wait") {
            int ms = 0;
            if (!(words >> ms) || ms < 0) return false;
            // Pumps messages for the whole time whether or not a search runs. step still calls
            // settle afterwards.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < until) {
                ui::ui().pumpMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        }
        if (verb == "bars") {
            // Does not update the remembered description, so report afterwards still compares
            // against what report itself last printed.
            out << host->describeBars();
            return true;
        }
        return false;
    }

    std::ostream& out;
    std::shared_ptr<ui::Ui> previousUi;
    std::unique_ptr<testing::ScriptedHost> host;
    std::unique_ptr<AddInDesigner1> addIn;
    // Count of host exports already printed by report.
    size_t exportsSeen = 0;
    // Last bars description printed by report. It starts empty, so the first non-empty description
    // is printed.
    std::string bars;
    // Counter behind the Presentation names given by "new".
    int untitled = 0;
};

HostScript::HostScript(std::ostream& out) : impl_(std::make_unique<Impl>(out)) {}
// Defaulted here, where Impl is complete, so the unique_ptr can destroy it.
HostScript::~HostScript() = default;

bool HostScript::step(const std::string& line) {
    return impl_->step(line);
}

// A trailing carriage return is stripped from each line, so CRLF scripts work. The returned count
// of failed steps is what main turns into exit status 1.
int HostScript::run(std::istream& in) {
    int bad = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!step(line)) ++bad;
    }
    return bad;
}

}  // namespace lanterra::vistrel::tool

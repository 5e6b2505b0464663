/*
 * Implements the host's application, presentations, command bars, controls, slide show settings
 * and show windows over one shared State. Every member call is logged with its arguments, and
 * tests can make chosen calls fail. Each object handed to the add-in is a thin handle onto a
 * shared record (BarData, ControlData, PresData), so once a record is deleted or closed, every
 * handle onto it answers ObjectGone. Test-side methods such as open, nextSlide, endShow and press
 * change State and then call the add-in's event sink through the gate. connect installs
 * HostPumpUi, so the add-in's waits run pump and the tasks other threads posted; disconnect
 * restores the previous UI.
 */
#include "vistrel/testing/ScriptedHost.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <mutex>
#include <sstream>

#include "office/BmpFile.h"
#include "office/testing/SyntheticSlide.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/ForwardingUi.h"
#include "vistrel/host/AddInGate.h"

namespace lanterra::vistrel::testing {

namespace {

// One failure rule. An nth of 0 fails every call to member; any other nth fails only that call.
// seen counts matching calls even after the rule has fired.
struct FailRule {
    std::string member;
    int nth = 0;
    Status status = Status::Failed;
    int seen = 0;
};

struct BarData;

struct ControlData {
    int32_t type = kControlButton;
    std::string caption, tag, onAction;
    int32_t style = 0;
    bool enabled = true, visible = true, beginGroup = false, hasFace = false;
    int32_t faceId = 0, width = 0;
    std::shared_ptr<BarData> popup;  // the bar a popup opens
    // Controls are only marked deleted, never erased, so existing handles keep their data and
    // every lookup skips them.
    bool deleted = false;
};

struct BarData {
    std::string name;
    int32_t position = kBarFloating;
    int32_t left = 0, top = 0, rowIndex = 0;
    bool visible = true;
    // Set on the two bars the constructor adds; remove refuses these bars with Failed.
    bool builtin = false;
    std::vector<std::shared_ptr<ControlData>> controls;
    bool deleted = false;
};

struct PresData {
    PresentationSetup setup;
    bool showWithAnimation = true;
    // A closed presentation stays in the list so that its handles can answer ObjectGone; active()
    // and the counts skip it.
    bool closed = false;
    // Without a set name, falls back to the last segment of fullName, split at either kind of
    // slash: "C:\talks/a.odp" gives "a.odp".
    std::string name() const {
        if (!setup.name.empty()) return setup.name;
        auto cut = setup.fullName.find_last_of("\\/");
        return cut == std::string::npos ? setup.fullName : setup.fullName.substr(cut + 1);
    }
    bool hidden(int32_t slide) const {
        return std::find(setup.hidden.begin(), setup.hidden.end(), slide) != setup.hidden.end();
    }
};

// Lowers each byte through unsigned char, so that negative chars stay inside tolower's defined
// range. Used to compare bar names and export filters without regard to case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Depth-first through popups, returning the first live control with the tag. Controls inside a
// popup whose own control is deleted are not searched.
std::shared_ptr<ControlData> findIn(const BarData& bar, std::string_view tag) {
    for (const auto& c : bar.controls) {
        if (c->deleted) continue;
        if (c->tag == tag) return c;
        if (c->popup)
            if (auto found = findIn(*c->popup, tag)) return found;
    }
    return nullptr;
}

// Counts every live match, popups included, so duplicate tags show up in countControls.
int countIn(const BarData& bar, std::string_view tag) {
    int n = 0;
    for (const auto& c : bar.controls) {
        if (c->deleted) continue;
        if (c->tag == tag) ++n;
        if (c->popup) n += countIn(*c->popup, tag);
    }
    return n;
}

}  // namespace

// Gives "object member args", plus " (failed)" when a rule failed the call, e.g. "Tools
// Bar.Visible= 1 (failed)".
std::string HostCall::text() const {
    std::string out = object + " " + member;
    if (!args.empty()) out += " " + args;
    if (failed) out += " (failed)";
    return out;
}

struct ScriptedHost::State : std::enable_shared_from_this<ScriptedHost::State> {
    ScreenInfo screen;
    std::vector<HostCall> calls;
    std::vector<FailRule> rules;
    std::vector<std::shared_ptr<BarData>> bars;
    std::vector<std::shared_ptr<PresData>> presentations;
    std::vector<ScriptedHost::Export> exports;
    std::vector<StartedProgram> started;
    bool failStart = false;
    std::optional<ProgramEnd> programEnd;
    HostEvents* sink = nullptr;
    AddIn* addIn = nullptr;
    // Calls into the add-in; its main thread is the one that made the host.
    std::shared_ptr<AddInGate> gate;
    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;  // from other threads, for the loop
    // Run after each drain of posted. inHook stops a hook that pumps from running itself again.
    std::function<void()> pumpHook;
    bool inHook = false;
    // The add-in's UI with the program's pump added, while connected.
    std::shared_ptr<lanterra::ui::Ui> pumpingUi;
    std::shared_ptr<lanterra::ui::Ui> uiBefore;

    void enter(const std::function<void()>& call) { gate->enter(call); }
    // The program's loop: what other threads posted, then the test's hook.
    void pump() {
        // Takes one task at a time under the lock and runs it outside the lock, so a task may post
        // more, which this same loop then runs.
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(postedMutex);
                if (posted.empty()) break;
                task = std::move(posted.front());
                posted.pop_front();
            }
            task();
        }
        if (pumpHook && !inHook) {
            inHook = true;
            // The copy keeps the running function alive if the hook calls onPump and replaces
            // pumpHook.
            auto hook = pumpHook;
            hook();
            inHook = false;
        }
    }
    std::function<void(const std::string&)> observer;
    std::function<void(int32_t)> exportObserver;
    // Not owned: the application object holds the state, not the other way.
    std::weak_ptr<Application> app;
    void tell(const std::string& event) {
        if (observer) observer(event);
    }

    // Only one show runs at a time. generation rises on each start, so a window handed out for an
    // earlier show fails even after a new show begins.
    struct Show {
        bool running = false;
        std::shared_ptr<PresData> presentation;
        int32_t slide = 0;
        bool withAnimations = false;
        uint64_t generation = 0;  // a window of an ended show answers ObjectGone
    } show;

    // Every matching rule advances its seen count, even after an earlier rule has already set the
    // result; the first rule that fires decides the status. Example: failOn("Run", 2) lets the
    // first Run succeed and fails the second. The call is logged before the caller checks for
    // closed or deleted records, so a call that answers ObjectGone is logged as not failed.
    Status record(std::string object, std::string member, std::string args = {}) {
        Status result = Status::Ok;
        for (auto& rule : rules) {
            if (rule.member != member) continue;
            ++rule.seen;
            if (result == Status::Ok && (rule.nth == 0 || rule.seen == rule.nth))
                result = rule.status;
        }
        calls.push_back(
            HostCall{std::move(object), std::move(member), std::move(args), result != Status::Ok});
        return result;
    }

    // The most recently added open presentation is the active one, so closing it makes the open
    // one added before it active.
    std::shared_ptr<PresData> active() const {
        for (auto it = presentations.rbegin(); it != presentations.rend(); ++it)
            if (!(*it)->closed) return *it;
        return nullptr;
    }
};

using State = ScriptedHost::State;

namespace {

template <typename T>
Result<T> fail(Status s) {
    return Result<T>::failure(s);
}

class ScriptedBar;

// A handle onto one ControlData. Several handles may share the same data, so a new tag or a delete
// made through one handle shows through all of them.
class ScriptedControl : public CommandBarControl {
  public:
    ScriptedControl(std::shared_ptr<State> state, std::shared_ptr<ControlData> data)
        : state_(std::move(state)), data_(std::move(data)) {}

    Result<int32_t> type() override { return get("Control.Type", data_->type); }
    Result<std::string> caption() override { return get("Control.Caption", data_->caption); }
    Status setCaption(std::string_view v) override {
        return set("Control.Caption=", std::string(v), data_->caption, std::string(v));
    }
    Result<std::string> tag() override { return get("Control.Tag", data_->tag); }
    Status setTag(std::string_view v) override {
        return set("Control.Tag=", std::string(v), data_->tag, std::string(v));
    }
    Result<int32_t> style() override {
        // Only buttons have a style. Any other type logs the call and answers NotSupported,
        // whatever status a rule chose.
        if (data_->type != kControlButton) {
            state_->record(name(), "Control.Style");
            return fail<int32_t>(Status::NotSupported);
        }
        return get("Control.Style", data_->style);
    }
    Status setStyle(int32_t v) override {
        if (data_->type != kControlButton) {
            state_->record(name(), "Control.Style=", std::to_string(v));
            return Status::NotSupported;
        }
        return set("Control.Style=", std::to_string(v), data_->style, v);
    }
    Result<bool> enabled() override { return get("Control.Enabled", data_->enabled); }
    Status setEnabled(bool v) override {
        return set("Control.Enabled=", v ? "1" : "0", data_->enabled, v);
    }
    Result<bool> visible() override { return get("Control.Visible", data_->visible); }
    Status setVisible(bool v) override {
        return set("Control.Visible=", v ? "1" : "0", data_->visible, v);
    }
    Status setBeginGroup(bool v) override {
        return set("Control.BeginGroup=", v ? "1" : "0", data_->beginGroup, v);
    }
    Status setOnAction(std::string_view v) override {
        return set("Control.OnAction=", std::string(v), data_->onAction, std::string(v));
    }
    Status setWidth(int32_t v) override {
        return set("Control.Width=", std::to_string(v), data_->width, v);
    }
    Status setFace(const FacePicture& face) override {
        // A face must be kSize by kSize pixels of three bytes each. Any other length is logged as
        // "bad picture" and refused with InvalidArgument, whatever status a rule chose. Only the
        // fact that a face was pasted is kept, not its pixels.
        if (face.bgr.size() != size_t{FacePicture::kSize} * FacePicture::kSize * 3) {
            state_->record(name(), "Control.PasteFace", "bad picture");
            return Status::InvalidArgument;
        }
        return set("Control.PasteFace", "", data_->hasFace, true);
    }
    Status setFaceId(int32_t v) override {
        return set("Control.FaceId=", std::to_string(v), data_->faceId, v);
    }
    Result<std::shared_ptr<CommandBar>> popupBar() override;
    // A rule's failure takes precedence over ObjectGone. A second delete through any handle onto
    // the same control answers ObjectGone.
    Status remove() override {
        Status s = state_->record(name(), "Control.Delete");
        if (s != Status::Ok) return s;
        if (data_->deleted) return Status::ObjectGone;
        data_->deleted = true;
        return Status::Ok;
    }

  private:
    std::string name() const { return data_->tag.empty() ? "(control)" : data_->tag; }
    template <typename T>
    Result<T> get(const char* member, const T& value) {
        Status s = state_->record(name(), member);
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        return s == Status::Ok ? Result<T>::success(value) : fail<T>(s);
    }
    template <typename T>
    Status set(const char* member, std::string args, T& field, T value) {
        std::string object = name();  // before a new tag is set
        Status s = state_->record(object, member, std::move(args));
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        if (s == Status::Ok) field = std::move(value);
        return s;
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<ControlData> data_;
};

// A handle onto one BarData, used both for top-level bars and for the bars that popup controls
// open.
class ScriptedBar : public CommandBar {
  public:
    ScriptedBar(std::shared_ptr<State> state, std::shared_ptr<BarData> data)
        : state_(std::move(state)), data_(std::move(data)) {}

    Result<std::string> name() override { return get("Bar.Name", data_->name); }
    Status setName(std::string_view v) override {
        return set("Bar.Name=", std::string(v), data_->name, std::string(v));
    }
    Result<int32_t> position() override { return get("Bar.Position", data_->position); }
    Status setPosition(int32_t v) override {
        return set("Bar.Position=", std::to_string(v), data_->position, v);
    }
    Result<int32_t> left() override { return get("Bar.Left", data_->left); }
    Status setLeft(int32_t v) override {
        return set("Bar.Left=", std::to_string(v), data_->left, v);
    }
    Result<int32_t> top() override { return get("Bar.Top", data_->top); }
    Status setTop(int32_t v) override { return set("Bar.Top=", std::to_string(v), data_->top, v); }
    Result<int32_t> rowIndex() override { return get("Bar.RowIndex", data_->rowIndex); }
    Status setRowIndex(int32_t v) override {
        return set("Bar.RowIndex=", std::to_string(v), data_->rowIndex, v);
    }
    Result<bool> visible() override { return get("Bar.Visible", data_->visible); }
    Status setVisible(bool v) override {
        return set("Bar.Visible=", v ? "1" : "0", data_->visible, v);
    }

    // Searches this bar and its popups. No match is a success carrying nullptr, not a failure.
    Result<std::shared_ptr<CommandBarControl>> findControl(std::string_view tag) override {
        using R = Result<std::shared_ptr<CommandBarControl>>;
        Status s = state_->record(object(), "Bar.FindControl", std::string(tag));
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        if (s != Status::Ok) return R::failure(s);
        auto found = findIn(*data_, tag);
        if (!found) return R::success(nullptr);
        return R::success(std::make_shared<ScriptedControl>(state_, found));
    }
    Result<std::shared_ptr<CommandBarControl>> addControl(int32_t type) override {
        using R = Result<std::shared_ptr<CommandBarControl>>;
        Status s = state_->record(object(), "Bar.Controls.Add", std::to_string(type));
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        // Only buttons and popups can be added. A popup gets a new unnamed floating bar of its
        // own.
        if (s == Status::Ok && type != kControlButton && type != kControlPopup)
            s = Status::InvalidArgument;
        if (s != Status::Ok) return R::failure(s);
        auto c = std::make_shared<ControlData>();
        c->type = type;
        if (type == kControlPopup) {
            c->popup = std::make_shared<BarData>();
            c->popup->position = kBarFloating;
        }
        data_->controls.push_back(c);
        return R::success(std::make_shared<ScriptedControl>(state_, c));
    }
    Result<int32_t> controlCount() override {
        // Counted before get logs the call, so the value is the number of live controls; a rule
        // failure still returns its status instead.
        int32_t n = 0;
        for (const auto& c : data_->controls) n += c->deleted ? 0 : 1;
        return get("Bar.Controls.Count", n);
    }
    // index is 1-based over live controls only: with controls A, deleted B and C, index 2 is C. An
    // index out of range answers InvalidArgument.
    Result<std::shared_ptr<CommandBarControl>> control(int32_t index) override {
        using R = Result<std::shared_ptr<CommandBarControl>>;
        Status s = state_->record(object(), "Bar.Controls()", std::to_string(index));
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        if (s != Status::Ok) return R::failure(s);
        int32_t k = 0;
        for (const auto& c : data_->controls) {
            if (c->deleted) continue;
            if (++k == index) return R::success(std::make_shared<ScriptedControl>(state_, c));
        }
        return R::failure(Status::InvalidArgument);
    }
    Status remove() override {
        Status s = state_->record(object(), "Bar.Delete");
        if (s != Status::Ok) return s;
        if (data_->deleted) return Status::ObjectGone;
        if (data_->builtin) return Status::Failed;  // the program's own bars stay
        data_->deleted = true;
        return Status::Ok;
    }

  private:
    std::string object() const { return data_->name.empty() ? "(bar)" : data_->name; }
    template <typename T>
    Result<T> get(const char* member, const T& value) {
        Status s = state_->record(object(), member);
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        return s == Status::Ok ? Result<T>::success(value) : fail<T>(s);
    }
    template <typename T>
    Status set(const char* member, std::string args, T& field, T value) {
        Status s = state_->record(object(), member, std::move(args));
        if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
        if (s == Status::Ok) field = std::move(value);
        return s;
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<BarData> data_;
};

// Each call wraps the same popup BarData, so bars from separate calls see each other's changes. A
// button has no popup and answers NotSupported.
Result<std::shared_ptr<CommandBar>> ScriptedControl::popupBar() {
    using R = Result<std::shared_ptr<CommandBar>>;
    Status s = state_->record(name(), "Control.CommandBar");
    if (s == Status::Ok && data_->deleted) s = Status::ObjectGone;
    if (s == Status::Ok && !data_->popup) s = Status::NotSupported;
    if (s != Status::Ok) return R::failure(s);
    return R::success(std::make_shared<ScriptedBar>(state_, data_->popup));
}

class ScriptedShowSettings;

// A handle onto one PresData. Every member logs under the presentation's name, and a closed
// presentation answers ObjectGone.
class ScriptedPresentation : public Presentation {
  public:
    ScriptedPresentation(std::shared_ptr<State> state, std::shared_ptr<PresData> data)
        : state_(std::move(state)), data_(std::move(data)) {}

    Result<std::string> name() override { return get("Name", data_->name()); }
    Result<std::string> fullName() override { return get("FullName", data_->setup.fullName); }
    Result<bool> saved() override { return get("Saved", data_->setup.saved); }
    Status setSaved(bool v) override {
        Status s = check("Saved=", v ? "1" : "0");
        if (s == Status::Ok) data_->setup.saved = v;
        return s;
    }
    Result<double> slideWidth() override { return get("PageSetup.SlideWidth", data_->setup.width); }
    Result<double> slideHeight() override {
        return get("PageSetup.SlideHeight", data_->setup.height);
    }
    Result<int32_t> slideCount() override { return get("Slides.Count", data_->setup.slides); }
    Result<bool> slideHidden(int32_t slide) override {
        // The slide range 1..slides is checked only after the rule check and the closed check.
        Status s = check("Slides.Hidden", std::to_string(slide));
        if (s == Status::Ok && (slide < 1 || slide > data_->setup.slides))
            s = Status::InvalidArgument;
        return s == Status::Ok ? Result<bool>::success(data_->hidden(slide)) : fail<bool>(s);
    }
    Status exportSlide(int32_t slide, std::string_view file, std::string_view filter, int32_t width,
                       int32_t height) override {
        // Logged as "slide file,filter,width,height". It then refuses slides out of range, filters
        // other than bmp in any letter case, and sizes outside 1..16384. A synthetic picture of
        // the slide is written as a 24-bit BMP at file's host path, and the time taken is recorded
        // with the export before the observer hears the slide number.
        std::ostringstream args;
        args << slide << " " << file << "," << filter << "," << width << "," << height;
        Status s = check("Slides.Export", args.str());
        if (s != Status::Ok) return s;
        if (slide < 1 || slide > data_->setup.slides || lower(filter) != "bmp" || width <= 0 ||
            height <= 0 || width > 16384 || height > 16384)
            return Status::InvalidArgument;
        const auto started = std::chrono::steady_clock::now();
        auto target = lanterra::fs::fileSystem().toHost(file);
        // A file the file system cannot map to a host path fails without recording an export.
        if (!target) return Status::Failed;
        if (!lanterra::office::writeBmp24(
                *target, lanterra::office::testing::renderSyntheticSlide(slide, width, height)))
            return Status::Failed;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state_->exports.push_back(
            ScriptedHost::Export{std::string(file), slide, width, height, took.count()});
        if (auto observer = state_->exportObserver) observer(slide);
        return Status::Ok;
    }
    Result<std::shared_ptr<SlideShowSettings>> slideShowSettings() override;

    const std::shared_ptr<PresData>& data() const { return data_; }
    const std::shared_ptr<State>& state() const { return state_; }

  private:
    Status check(const char* member, std::string args = {}) {
        Status s = state_->record(data_->name(), member, std::move(args));
        if (s == Status::Ok && data_->closed) s = Status::ObjectGone;
        return s;
    }
    template <typename T>
    Result<T> get(const char* member, const T& value) {
        Status s = check(member);
        return s == Status::Ok ? Result<T>::success(value) : fail<T>(s);
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<PresData> data_;
};

// A window belongs to the show whose generation it was given. Once that show ends or another
// starts, both members log the call and then answer ObjectGone.
class ScriptedWindow : public SlideShowWindow {
  public:
    ScriptedWindow(std::shared_ptr<State> state, uint64_t generation)
        : state_(std::move(state)), generation_(generation) {}

    Result<std::shared_ptr<Presentation>> presentation() override {
        using R = Result<std::shared_ptr<Presentation>>;
        Status s = check("Window.Presentation");
        if (s != Status::Ok) return R::failure(s);
        // The presentation comes from the show running now, not from anything the window stores.
        return R::success(
            std::make_shared<ScriptedPresentation>(state_, state_->show.presentation));
    }
    Result<int32_t> slideNumber() override {
        Status s = check("View.Slide.SlideNumber");
        return s == Status::Ok ? Result<int32_t>::success(state_->show.slide) : fail<int32_t>(s);
    }

  private:
    Status check(const char* member) {
        Status s = state_->record("Window", member);
        if (s == Status::Ok && (!state_->show.running || state_->show.generation != generation_))
            s = Status::ObjectGone;
        return s;
    }
    std::shared_ptr<State> state_;
    uint64_t generation_;
};

// Starts on the first slide that is not hidden, but never past the last slide. With 3 slides, 1
// and 2 hidden, the show starts on 3; with all three hidden it starts on 3 as well, although 3 is
// hidden. Animations follow the presentation's setting at the moment the show starts.
void startShow(State& state, const std::shared_ptr<PresData>& pres) {
    auto& show = state.show;
    show.running = true;
    show.presentation = pres;
    show.slide = 1;
    while (show.slide < pres->setup.slides && pres->hidden(show.slide)) ++show.slide;
    show.withAnimations = pres->showWithAnimation;
    ++show.generation;
    // Made before the events are sent, so that both events carry the same window.
    auto window = std::make_shared<ScriptedWindow>(state.shared_from_this(), show.generation);
    state.tell("SlideShowBegin " + pres->name());
    if (state.sink) state.enter([&] { state.sink->slideShowBegin(window); });
    // slideShowNextSlide goes out only if a show is still running once the begin event has been
    // handled.
    if (state.show.running && state.show.generation == show.generation) {
        state.tell("SlideShowNextSlide 1");
        if (state.sink) state.enter([&] { state.sink->slideShowNextSlide(window); });
    }
}

class ScriptedShowSettings : public SlideShowSettings {
  public:
    ScriptedShowSettings(std::shared_ptr<State> state, std::shared_ptr<PresData> data)
        : state_(std::move(state)), data_(std::move(data)) {}

    Result<bool> showWithAnimation() override {
        Status s = check("ShowWithAnimation");
        return s == Status::Ok ? Result<bool>::success(data_->showWithAnimation) : fail<bool>(s);
    }
    Status setShowWithAnimation(bool v) override {
        Status s = check("ShowWithAnimation=", v ? "1" : "0");
        if (s == Status::Ok) data_->showWithAnimation = v;
        return s;
    }
    Status run() override {
        Status s = check("Run");
        if (s != Status::Ok) return s;
        // Run fails while any show runs, even a show of another presentation.
        if (state_->show.running) return Status::Failed;
        startShow(*state_, data_);
        return Status::Ok;
    }

  private:
    Status check(const char* member, std::string args = {}) {
        Status s = state_->record(data_->name(), member, std::move(args));
        if (s == Status::Ok && data_->closed) s = Status::ObjectGone;
        return s;
    }
    std::shared_ptr<State> state_;
    std::shared_ptr<PresData> data_;
};

Result<std::shared_ptr<SlideShowSettings>> ScriptedPresentation::slideShowSettings() {
    using R = Result<std::shared_ptr<SlideShowSettings>>;
    Status s = check("SlideShowSettings");
    if (s != Status::Ok) return R::failure(s);
    return R::success(std::make_shared<ScriptedShowSettings>(state_, data_));
}

class ScriptedApplication : public Application {
  public:
    explicit ScriptedApplication(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Held as a raw pointer; the ScriptedHost destructor clears it.
    void setEventSink(HostEvents* sink) override { state_->sink = sink; }

    Result<int32_t> presentationCount() override {
        Status s = state_->record("Application", "Presentations.Count");
        if (s != Status::Ok) return fail<int32_t>(s);
        int32_t n = 0;
        for (const auto& p : state_->presentations) n += p->closed ? 0 : 1;
        return Result<int32_t>::success(n);
    }
    Result<std::shared_ptr<Presentation>> activePresentation() override {
        using R = Result<std::shared_ptr<Presentation>>;
        Status s = state_->record("Application", "ActivePresentation");
        if (s != Status::Ok) return R::failure(s);
        auto p = state_->active();
        // With no open presentation, the call is logged and then answers NotRunning.
        if (!p) return R::failure(Status::NotRunning);
        return R::success(std::make_shared<ScriptedPresentation>(state_, p));
    }
    Result<std::shared_ptr<CommandBar>> commandBar(std::string_view name) override {
        using R = Result<std::shared_ptr<CommandBar>>;
        Status s = state_->record("Application", "CommandBars()", std::string(name));
        if (s != Status::Ok) return R::failure(s);
        // Bar names are compared without regard to case, and the first live match wins. No match
        // is a success carrying nullptr.
        for (const auto& b : state_->bars)
            if (!b->deleted && lower(b->name) == lower(name))
                return R::success(std::make_shared<ScriptedBar>(state_, b));
        return R::success(nullptr);
    }
    Result<int32_t> commandBarCount() override {
        Status s = state_->record("Application", "CommandBars.Count");
        if (s != Status::Ok) return fail<int32_t>(s);
        return Result<int32_t>::success(static_cast<int32_t>(live().size()));
    }
    Result<std::shared_ptr<CommandBar>> commandBarAt(int32_t index) override {
        using R = Result<std::shared_ptr<CommandBar>>;
        Status s = state_->record("Application", "CommandBars.Item", std::to_string(index));
        if (s != Status::Ok) return R::failure(s);
        auto bars = live();
        // 1-based over live bars in creation order, so the two built-in bars come first.
        if (index < 1 || index > static_cast<int32_t>(bars.size()))
            return R::failure(Status::InvalidArgument);
        return R::success(std::make_shared<ScriptedBar>(state_, bars[index - 1]));
    }
    Result<std::shared_ptr<CommandBar>> addCommandBar() override {
        using R = Result<std::shared_ptr<CommandBar>>;
        Status s = state_->record("Application", "CommandBars.Add");
        if (s != Status::Ok) return R::failure(s);
        auto bar = std::make_shared<BarData>();
        bar->visible = false;  // a new bar shows once the caller says so
        state_->bars.push_back(bar);
        return R::success(std::make_shared<ScriptedBar>(state_, bar));
    }
    Result<ScreenInfo> screen() override {
        Status s = state_->record("Application", "Screen");
        return s == Status::Ok ? Result<ScreenInfo>::success(state_->screen) : fail<ScreenInfo>(s);
    }

  private:
    std::vector<std::shared_ptr<BarData>> live() const {
        std::vector<std::shared_ptr<BarData>> out;
        for (const auto& b : state_->bars)
            if (!b->deleted) out.push_back(b);
        return out;
    }
    std::shared_ptr<State> state_;
};

// Starts nothing. It logs the program and its arguments, and each new start clears the end the
// test set for the previous one. After failProgramStart(true), start returns false and logs
// nothing.
class RecordingStarter : public ProcessStarter {
  public:
    explicit RecordingStarter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool start(std::string_view program, const std::vector<std::string>& arguments) override {
        if (state_->failStart) return false;
        state_->programEnd.reset();
        state_->started.push_back(StartedProgram{std::string(program), arguments});
        return true;
    }
    std::optional<ProgramEnd> lastEnd() override { return state_->programEnd; }

  private:
    std::shared_ptr<State> state_;
};

}  // namespace

// The gate's poster queues tasks from other threads for pump. It holds the state weakly, so once
// the host is gone a posted task is refused with false. Standard and Tools are made as built-in
// bars at the top. The host owns the application, and the state keeps only a weak link to it.
ScriptedHost::ScriptedHost(ScreenInfo screen) : state_(std::make_shared<State>()) {
    state_->screen = screen;
    std::weak_ptr<State> weak = state_;
    state_->gate = std::make_shared<AddInGate>([weak](std::function<void()> task) {
        auto state = weak.lock();
        if (!state) return false;
        std::lock_guard lock(state->postedMutex);
        state->posted.push_back(std::move(task));
        return true;
    });
    for (const char* name : {"Standard", "Tools"}) {
        auto bar = std::make_shared<BarData>();
        bar->name = name;
        bar->builtin = true;
        bar->position = kBarTop;
        state_->bars.push_back(bar);
    }
    app_ = std::make_shared<ScriptedApplication>(state_);
    state_->app = app_;
}

ScriptedHost::~ScriptedHost() {
    // The sink and the add-in are cleared before the UI is restored, so no event or click reaches
    // them from here on.
    state_->sink = nullptr;
    state_->addIn = nullptr;
    restoreUi();
}

namespace {

// The add-in's waits pump the UI: the program's loop runs there too, and the
// add-in's own timers and windows the inner UI runs are calls into it.
class HostPumpUi : public lanterra::ui::ForwardingUi {
  public:
    HostPumpUi(std::shared_ptr<lanterra::ui::Ui> inner, std::weak_ptr<ScriptedHost::State> state)
        : ForwardingUi(std::move(inner)), state_(std::move(state)) {}
    // Runs the program's loop first, then the inner UI's messages as a call into the add-in. Once
    // the state is gone, only the inner UI pumps.
    void pumpMessages() override {
        auto state = state_.lock();
        if (!state) return inner().pumpMessages();
        state->pump();
        state->enter([&] { inner().pumpMessages(); });
    }

  private:
    std::weak_ptr<ScriptedHost::State> state_;
};

}  // namespace

void ScriptedHost::installUi() {
    // Does nothing while already installed. Takes out the current UI, or makes one from the
    // environment when none is set, remembers it, and installs HostPumpUi over it.
    if (state_->pumpingUi) return;
    auto current = lanterra::ui::setUi(nullptr);
    if (!current) current = lanterra::ui::makeUiFromEnvironment();
    state_->uiBefore = current;
    state_->pumpingUi = std::make_shared<HostPumpUi>(current, state_);
    lanterra::ui::setUi(state_->pumpingUi);
}

void ScriptedHost::restoreUi() {
    if (!state_->pumpingUi) return;
    // Put back only while it is still ours: a test may have set its own.
    auto current = lanterra::ui::setUi(state_->uiBefore);
    // setUi returns the UI it replaced. If that was not ours, the test's own UI goes back in
    // place.
    if (current != state_->pumpingUi) lanterra::ui::setUi(current);
    state_->pumpingUi.reset();
    state_->uiBefore.reset();
}

std::shared_ptr<Application> ScriptedHost::application() {
    return app_;
}
ScreenInfo& ScriptedHost::screen() {
    return state_->screen;
}

void ScriptedHost::connect(AddIn& addIn, ConnectMode mode) {
    state_->tell("OnConnection " + std::to_string(mode));
    // The add-in is recorded and the UI installed before onConnection, so any wait during
    // connection already runs the program's loop.
    state_->addIn = &addIn;
    installUi();
    state_->enter([&] { addIn.onConnection(app_, mode); });
}

void ScriptedHost::disconnect(RemoveMode mode) {
    if (!state_->addIn) return;
    // Handed to the gate's whenOutermost. disconnectionAsked reports the gate's deferring state.
    state_->gate->whenOutermost([this, mode] { disconnectNow(mode); });
}

void ScriptedHost::disconnectNow(RemoveMode mode) {
    if (!state_->addIn) return;
    AddIn* addIn = state_->addIn;
    // addIn is cleared before onDisconnection runs, so a repeated disconnect, or a press from
    // inside onDisconnection, finds no add-in.
    state_->addIn = nullptr;
    state_->tell("OnDisconnection " + std::to_string(mode));
    addIn->onDisconnection(mode);
    restoreUi();
}

bool ScriptedHost::endFromAnotherThread(std::chrono::milliseconds limit) {
    // Refused on the main thread. The task holds the state weakly and does nothing if the host is
    // gone when it runs. Returns true only when the gate reports Done within limit.
    if (state_->gate->onMainThread()) return false;
    std::weak_ptr<State> weak = state_;
    const auto outcome = state_->gate->callFromAnyThread(
        [this, weak] {
            if (weak.lock()) disconnectNow(kRemoveHostShutdown);
        },
        limit, true);
    return outcome == AddInGate::Outcome::Done;
}

void ScriptedHost::pump() {
    state_->pump();
}

void ScriptedHost::onPump(std::function<void()> hook) {
    state_->pumpHook = std::move(hook);
}

int ScriptedHost::callDepth() const {
    return state_->gate->depth();
}

bool ScriptedHost::disconnectionAsked() const {
    return state_->gate->deferring();
}

bool ScriptedHost::connected() const {
    return state_->addIn != nullptr;
}

std::shared_ptr<Presentation> ScriptedHost::newPresentation(const PresentationSetup& setup) {
    auto p = std::make_shared<PresData>();
    p->setup = setup;
    // The presentation is added before the event, so during newPresentation the add-in already
    // sees it in the count and as the active one.
    state_->presentations.push_back(p);
    auto object = std::make_shared<ScriptedPresentation>(state_, p);
    state_->tell("NewPresentation " + p->name());
    if (state_->sink) state_->enter([&] { state_->sink->newPresentation(object); });
    return object;
}

std::shared_ptr<Presentation> ScriptedHost::open(const PresentationSetup& setup) {
    auto p = std::make_shared<PresData>();
    p->setup = setup;
    // The same as newPresentation, except that the event is presentationOpen.
    state_->presentations.push_back(p);
    auto object = std::make_shared<ScriptedPresentation>(state_, p);
    state_->tell("PresentationOpen " + p->name());
    if (state_->sink) state_->enter([&] { state_->sink->presentationOpen(object); });
    return object;
}

bool ScriptedHost::closeActive() {
    auto p = state_->active();
    if (!p) return false;
    // A show of this presentation ends first, so the add-in hears SlideShowEnd before
    // PresentationClose.
    if (state_->show.running && state_->show.presentation == p) endShow();
    auto object = std::make_shared<ScriptedPresentation>(state_, p);
    state_->tell("PresentationClose " + p->name());
    if (state_->sink) state_->enter([&] { state_->sink->presentationClose(object); });
    // Marked closed only after the close event, so during the event the add-in can still read the
    // presentation.
    p->closed = true;
    return true;
}

int32_t ScriptedHost::presentationCount() const {
    int32_t n = 0;
    for (const auto& p : state_->presentations) n += p->closed ? 0 : 1;
    return n;
}

void ScriptedHost::setSaved(bool saved) {
    // Changes the active presentation's saved flag without logging anything. With no open
    // presentation it has no effect.
    if (auto p = state_->active()) p->setup.saved = saved;
}

bool ScriptedHost::startShowByProgram() {
    // Starts a show with no Run call logged. It is refused when no presentation is open or a show
    // is already running.
    auto p = state_->active();
    if (!p || state_->show.running) return false;
    startShow(*state_, p);
    return true;
}

bool ScriptedHost::showRunning() const {
    return state_->show.running;
}
bool ScriptedHost::showWithAnimations() const {
    return state_->show.running && state_->show.withAnimations;
}
int32_t ScriptedHost::currentSlide() const {
    return state_->show.running ? state_->show.slide : 0;
}

bool ScriptedHost::nextSlide() {
    auto& show = state_->show;
    if (!show.running) return false;
    const auto& pres = *show.presentation;
    // Skips hidden slides. Past the last visible slide it ends the show and returns endShow's
    // result. With 5 slides, 3 and 4 hidden, slide 2 moves to 5, and moving on from 5 ends the
    // show.
    int32_t next = show.slide + 1;
    while (next <= pres.setup.slides && pres.hidden(next)) ++next;
    if (next > pres.setup.slides) return endShow();
    show.slide = next;
    auto window = std::make_shared<ScriptedWindow>(state_, show.generation);
    state_->tell("SlideShowNextSlide " + std::to_string(show.slide));
    if (state_->sink) state_->enter([&] { state_->sink->slideShowNextSlide(window); });
    return true;
}

bool ScriptedHost::nextBuild() {
    auto& show = state_->show;
    // Only when the show runs with animations; the slide number does not change.
    if (!show.running || !show.withAnimations) return false;
    auto window = std::make_shared<ScriptedWindow>(state_, show.generation);
    state_->tell("SlideShowNextBuild " + std::to_string(show.slide));
    if (state_->sink) state_->enter([&] { state_->sink->slideShowNextBuild(window); });
    return true;
}

bool ScriptedHost::endShow() {
    auto& show = state_->show;
    if (!show.running) return false;
    // running is cleared before the event, so windows already answer ObjectGone while the add-in
    // handles SlideShowEnd. presentation stays set.
    show.running = false;
    auto p = show.presentation;
    show.slide = 0;
    auto object = std::make_shared<ScriptedPresentation>(state_, p);
    state_->tell("SlideShowEnd " + p->name());
    if (state_->sink) state_->enter([&] { state_->sink->slideShowEnd(object); });
    return true;
}

bool ScriptedHost::press(std::string_view tag) {
    if (!state_->addIn) return false;
    bool clickable = false;
    // A click goes out only if some visible, live bar holds an enabled, visible control with the
    // tag. Only the first match in each bar is checked. The click is not logged as a host call,
    // and the cancelDefault the add-in sets is not read back.
    for (const auto& bar : state_->bars) {
        if (bar->deleted || !bar->visible) continue;
        auto c = findIn(*bar, tag);
        if (c && c->enabled && c->visible) clickable = true;
    }
    if (!clickable) return false;
    bool cancelDefault = false;
    state_->tell("Click " + std::string(tag));
    state_->enter([&] { state_->addIn->controlClicked(tag, cancelDefault); });
    return true;
}

namespace {

// One line per live control, with a popup's controls two spaces further in below it; bools print
// as 0 or 1. Example: "  button go 'Go' style=0 enabled=1 visible=1 face=0".
void describeControls(std::ostringstream& out, const BarData& bar, const std::string& indent) {
    for (const auto& c : bar.controls) {
        if (c->deleted) continue;
        out << indent << (c->type == kControlPopup ? "popup " : "button ") << c->tag << " '"
            << c->caption << "'";
        if (c->type == kControlButton) out << " style=" << c->style;
        out << " enabled=" << c->enabled << " visible=" << c->visible;
        if (c->type == kControlButton) out << " face=" << c->hasFace;
        out << "\n";
        if (c->popup) describeControls(out, *c->popup, indent + "  ");
    }
}

}  // namespace

std::string ScriptedHost::describeBars() const {
    std::ostringstream out;
    for (const auto& bar : state_->bars) {
        // Built-in bars are left out, except Tools.
        if (bar->deleted || (bar->builtin && bar->name != "Tools")) continue;
        out << "bar " << bar->name << " visible=" << bar->visible << " pos=" << bar->position
            << " left=" << bar->left << " top=" << bar->top << " row=" << bar->rowIndex << "\n";
        describeControls(out, *bar, "  ");
    }
    return out.str();
}

int ScriptedHost::countControls(std::string_view tag) const {
    int n = 0;
    for (const auto& bar : state_->bars)
        if (!bar->deleted) n += countIn(*bar, tag);
    return n;
}

bool ScriptedHost::barExists(std::string_view name) const {
    for (const auto& bar : state_->bars)
        if (!bar->deleted && bar->name == name) return true;
    return false;
}

void ScriptedHost::onExport(std::function<void(int32_t slide)> observer) {
    state_->exportObserver = std::move(observer);
}

void ScriptedHost::onEvent(std::function<void(const std::string&)> observer) {
    state_->observer = std::move(observer);
}

void ScriptedHost::failOn(std::string member, int nth, Status status) {
    state_->rules.push_back(FailRule{std::move(member), nth, status, 0});
}

void ScriptedHost::clearFailures() {
    state_->rules.clear();
}

std::vector<HostCall> ScriptedHost::calls() const {
    return state_->calls;
}

std::vector<std::string> ScriptedHost::callTexts() const {
    std::vector<std::string> out;
    for (const auto& c : state_->calls) out.push_back(c.text());
    return out;
}

std::vector<std::string> ScriptedHost::barLog() const {
    std::vector<std::string> out;
    // Keeps only calls whose member starts with "Bar.", "Control." or "CommandBars", which
    // includes the application's bar calls and leaves out presentation calls.
    for (const auto& c : state_->calls)
        if (c.member.rfind("Bar.", 0) == 0 || c.member.rfind("Control.", 0) == 0 ||
            c.member.rfind("CommandBars", 0) == 0)
            out.push_back(c.text());
    return out;
}

int ScriptedHost::count(std::string_view member) const {
    // Counts exact member matches, failed calls included.
    return static_cast<int>(std::count_if(state_->calls.begin(), state_->calls.end(),
                                          [&](const HostCall& c) { return c.member == member; }));
}

void ScriptedHost::clearCalls() {
    state_->calls.clear();
}

std::vector<ScriptedHost::Export> ScriptedHost::exports() const {
    return state_->exports;
}

std::shared_ptr<ProcessStarter> ScriptedHost::processStarter() {
    // Each call makes a new starter, but every starter shares this host's state.
    return std::make_shared<RecordingStarter>(state_);
}

std::vector<StartedProgram> ScriptedHost::startedPrograms() const {
    return state_->started;
}

void ScriptedHost::endStartedProgram(std::optional<ProgramEnd> end) {
    // Read through lastEnd; the next successful start clears it again.
    state_->programEnd = end;
}

void ScriptedHost::failProgramStart(bool fail) {
    state_->failStart = fail;
}

}  // namespace lanterra::vistrel::testing

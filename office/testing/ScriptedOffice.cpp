/*
 * Gives tests a scripted Application and Presentation backed by one shared State. Every member
 * call is logged as a Call and checked against fail rules, and answers come from the Script.
 * ScriptedOffice hands out a ScriptedApp through application and keeps a State that outlives it.
 * Presentations that are opened or taken as active share that State and log under the same mutex.
 * install registers the office as a backend under a prog id.
 */
#include "office/testing/ScriptedOffice.h"

#include <cctype>

#include "office/BmpFile.h"
#include "office/OfficeFactory.h"
#include "office/testing/SyntheticSlide.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"

namespace lanterra::office::testing {

namespace {

// A rule matches a member name and, when slide is nonzero, one slide. nth 0 fails every match;
// otherwise only the nth match fails, counted in seen.
struct FailRule {
    std::string member;
    int32_t slide = 0;
    int nth = 0;
    Status status = Status::Failed;
    int seen = 0;
};

std::string joinArgs(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ',';
        out += p;
    }
    return out;
}

std::string boolText(bool v) {
    return v ? "True" : "False";
}

}  // namespace

std::string Call::text() const {
    std::string out = member;
    // Slide 0 means none, so Slides.Export on slide 2 with args a,BMP,10,10 reads
    // "Slides.Export(2) a,BMP,10,10".
    if (slide != 0) out += "(" + std::to_string(slide) + ")";
    if (!args.empty()) out += " " + args;
    return out;
}

class ScriptedApp;

// The mutex is mutable so that const readers such as calls and count can lock it.
struct ScriptedOffice::State {
    mutable std::mutex mutex;
    Script script;
    std::vector<Call> calls;
    std::vector<FailRule> rules;
    // The program started or attached to; the objects handed out own it.
    std::weak_ptr<ScriptedApp> app;

    // Logs the call and says whether it is to fail.
    Status record(std::string member, int32_t slide = 0, std::string args = {}) {
        Status result = Status::Ok;
        // Every matching rule counts the call, even after an earlier rule has chosen the status,
        // and the first rule to fire wins. With rules Saved nth 2 then Saved nth 0, the first
        // Saved call takes the second rule's status and the second call takes the first rule's.
        for (auto& rule : rules) {
            if (rule.member != member || (rule.slide != 0 && rule.slide != slide)) continue;
            ++rule.seen;
            if (result == Status::Ok && (rule.nth == 0 || rule.seen == rule.nth))
                result = rule.status;
        }
        // Failed calls are logged too and marked as failed, so tests see attempts as well as
        // successes.
        calls.push_back(Call{std::move(member), slide, std::move(args), result != Status::Ok});
        return result;
    }
};

using State = ScriptedOffice::State;

// Open until close, remove, or its app's quit drops it; after that its calls are still logged but
// answer ObjectGone.
class ScriptedPresentation : public Presentation {
  public:
    ScriptedPresentation(std::shared_ptr<State> state, std::string path)
        : state_(std::move(state)), path_(std::move(path)) {}

    bool isOpen() const { return open_; }
    void drop() { open_ = false; }

    Result<int32_t> slideCount() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("Slides.Count"); s != Status::Ok) return Result<int32_t>::failure(s);
        return Result<int32_t>::success(state_->script.slideCount);
    }

    Status exportSlide(int32_t slide, std::string_view file, std::string_view filter, int32_t width,
                       int32_t height) override {
        // onExport is copied under the lock and run without it, so the hook can call back into the
        // office, such as failOn or calls, without deadlocking on the mutex.
        std::function<void(int32_t)> onExport;
        {
            std::lock_guard lock(state_->mutex);
            onExport = state_->script.onExport;
        }
        if (onExport) onExport(slide);
        std::lock_guard lock(state_->mutex);
        std::string args = joinArgs({std::string(file), std::string(filter), std::to_string(width),
                                     std::to_string(height)});
        if (Status s = check("Slides.Export", slide, args); s != Status::Ok) return s;
        // These checks come after logging, so a bad slide, filter or size is still recorded as a
        // call; slides count from 1.
        if (slide < 1 || slide > state_->script.slideCount) return Status::InvalidArgument;
        if (!fs::equalsNoCase(filter, "BMP")) return Status::NotSupported;
        // Each side must be 1 to 16384, so 0x600 or 16385x10 gives InvalidArgument.
        if (width < 1 || height < 1 || width > 16384 || height > 16384)
            return Status::InvalidArgument;
        return exportBmp24(file, renderSyntheticSlide(slide, width, height));
    }

    Status copySlide(int32_t slide) override {
        std::function<std::vector<uint8_t>(int32_t)> source;
        {
            std::lock_guard lock(state_->mutex);
            if (Status s = check("Slides.Copy", slide); s != Status::Ok) return s;
            if (slide < 1 || slide > state_->script.slideCount) return Status::InvalidArgument;
            // The metafile source also runs outside the lock; with no source scripted, Copy fails.
            source = state_->script.copyMetafile;
        }
        if (!source) return Status::Failed;
        return clipboard().setMetafile(source(slide));
    }

    Result<double> slideWidth() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("PageSetup.SlideWidth"); s != Status::Ok)
            return Result<double>::failure(s);
        return Result<double>::success(state_->script.slideWidth);
    }
    Result<double> slideHeight() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("PageSetup.SlideHeight"); s != Status::Ok)
            return Result<double>::failure(s);
        return Result<double>::success(state_->script.slideHeight);
    }

    Status close() override { return end("Close"); }
    Status remove() override { return end("Delete"); }

    Result<std::string> name() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("Name"); s != Status::Ok) return Result<std::string>::failure(s);
        // Either separator ends the folder part, so C:\d\deck.pptx and /d/deck.pptx both give
        // deck.pptx.
        auto cut = path_.find_last_of("\\/");
        return Result<std::string>::success(cut == std::string::npos ? path_
                                                                     : path_.substr(cut + 1));
    }
    Result<std::string> fullName() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("FullName"); s != Status::Ok) return Result<std::string>::failure(s);
        return Result<std::string>::success(path_);
    }
    Result<bool> saved() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("Saved"); s != Status::Ok) return Result<bool>::failure(s);
        return Result<bool>::success(state_->script.saved);
    }

  private:
    // A fail rule's status takes priority over ObjectGone, so a test can script failures on a
    // closed presentation as well.
    Status check(std::string member, int32_t slide = 0, std::string args = {}) {
        Status s = state_->record(std::move(member), slide, std::move(args));
        if (s != Status::Ok) return s;
        return open_ ? Status::Ok : Status::ObjectGone;
    }
    Status end(const char* member) {
        std::lock_guard lock(state_->mutex);
        if (Status s = check(member); s != Status::Ok) return s;
        open_ = false;
        // Closing the script's active presentation clears it, so a later ActivePresentation with
        // no open presentation fails with NotRunning.
        if (path_ == state_->script.activePresentation) state_->script.activePresentation.clear();
        return Status::Ok;
    }

    std::shared_ptr<State> state_;
    std::string path_;
    bool open_ = true;
};

class ScriptedApp : public Application {
  public:
    explicit ScriptedApp(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool hasQuit() const { return quit_; }

    Result<std::string> version() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("Version"); s != Status::Ok) return Result<std::string>::failure(s);
        return Result<std::string>::success(state_->script.version);
    }
    Result<int32_t> windowState() override {
        return get("WindowState", state_->script.windowState);
    }
    Status setWindowState(int32_t v) override {
        return set("WindowState=", state_->script.windowState, v, std::to_string(v));
    }
    Result<bool> visible() override { return get("Visible", state_->script.visible); }
    Status setVisible(bool v) override {
        return set("Visible=", state_->script.visible, v, boolText(v));
    }
    Result<bool> assistantVisible() override {
        return get("Assistant.Visible", state_->script.assistantVisible);
    }
    Status setAssistantVisible(bool v) override {
        return set("Assistant.Visible=", state_->script.assistantVisible, v, boolText(v));
    }
    Result<int32_t> appWindowState() override {
        return get("AppWindow.WindowState", state_->script.appWindowState);
    }
    Status setAppWindowState(int32_t v) override {
        return set("AppWindow.WindowState=", state_->script.appWindowState, v, std::to_string(v));
    }
    Result<bool> appWindowVisible() override {
        return get("AppWindow.Visible", state_->script.appWindowVisible);
    }
    Status setAppWindowVisible(bool v) override {
        return set("AppWindow.Visible=", state_->script.appWindowVisible, v, boolText(v));
    }

    Result<std::shared_ptr<Presentation>> open(std::string_view path, bool readOnly, bool untitled,
                                               bool withWindow) override {
        using R = Result<std::shared_ptr<Presentation>>;
        std::lock_guard lock(state_->mutex);
        std::string args = joinArgs(
            {std::string(path), boolText(readOnly), boolText(untitled), boolText(withWindow)});
        if (Status s = check("Presentations.Open", args); s != Status::Ok) {
            lastError_ = "Presentations.Open failed";
            return R::failure(s);
        }
        // Each opened presentation is kept, so quit can drop it and activePresentation can return
        // it.
        auto p = std::make_shared<ScriptedPresentation>(state_, std::string(path));
        presentations_.push_back(p);
        return R::success(p);
    }

    Result<std::shared_ptr<Presentation>> activePresentation() override {
        using R = Result<std::shared_ptr<Presentation>>;
        std::lock_guard lock(state_->mutex);
        if (Status s = check("ActivePresentation"); s != Status::Ok) return R::failure(s);
        const std::string& active = state_->script.activePresentation;
        // The latest presentation opened or handed out that is still open wins; only when none is
        // open is a new one made for the script's activePresentation path.
        for (auto it = presentations_.rbegin(); it != presentations_.rend(); ++it) {
            if ((*it)->isOpen()) return R::success(*it);
        }
        if (active.empty()) return R::failure(Status::NotRunning);
        auto p = std::make_shared<ScriptedPresentation>(state_, active);
        presentations_.push_back(p);
        return R::success(p);
    }

    Status quit() override {
        std::lock_guard lock(state_->mutex);
        if (Status s = check("Quit"); s != Status::Ok) return s;
        // Quit drops every presentation handed out, so their later calls get ObjectGone, and marks
        // the script as not running, which mainWindowOpen reads.
        for (auto& p : presentations_) p->drop();
        presentations_.clear();
        quit_ = true;
        state_->script.running = false;
        state_->script.activePresentation.clear();
        return Status::Ok;
    }

    Status setNoticeTexts(const NoticeTexts& t) override {
        std::lock_guard lock(state_->mutex);
        // Notice texts are only logged, joined with commas in the order busy title, busy text,
        // pending title, pending text.
        return check("NoticeTexts=",
                     joinArgs({t.busyTitle, t.busyText, t.pendingTitle, t.pendingText}));
    }

    bool exportCompleteOnReturn() const override {
        std::lock_guard lock(state_->mutex);
        return state_->script.exportCompleteOnReturn;
    }
    std::string lastError() const override {
        std::lock_guard lock(state_->mutex);
        return lastError_;
    }

  private:
    Status check(std::string member, std::string args = {}) {
        Status s = state_->record(std::move(member), 0, std::move(args));
        if (s != Status::Ok) {
            // lastError_ is set only when a fail rule fires; the ObjectGone of an app that has
            // quit leaves it unchanged.
            lastError_ = std::string(statusText(s));
            return s;
        }
        return quit_ ? Status::ObjectGone : Status::Ok;
    }
    // Logs the member, then reads a field of state_->script under the lock that guards it.
    template <typename T>
    Result<T> get(const char* member, const T& field) {
        std::lock_guard lock(state_->mutex);
        if (Status s = check(member); s != Status::Ok) return Result<T>::failure(s);
        return Result<T>::success(field);
    }
    // Setters log the member with an '=' suffix and the new value as args, as in "WindowState= 2",
    // and store the value only when the call does not fail.
    template <typename T>
    Status set(const char* member, T& field, T value, std::string text) {
        std::lock_guard lock(state_->mutex);
        if (Status s = check(member, std::move(text)); s != Status::Ok) return s;
        field = value;
        return Status::Ok;
    }

    std::shared_ptr<State> state_;
    std::vector<std::shared_ptr<ScriptedPresentation>> presentations_;
    bool quit_ = false;
    std::string lastError_;
};

// State is shared, so the apps and presentations handed out keep it alive after the ScriptedOffice
// goes.
ScriptedOffice::ScriptedOffice(Script script) : state_(std::make_shared<State>()) {
    state_->script = std::move(script);
}

ScriptedOffice::~ScriptedOffice() = default;

// Unguarded: tests change the script between calls, not during them.
Script& ScriptedOffice::script() {
    return state_->script;
}

// Rules add up; a new rule does not replace earlier ones for the same member. seen starts at 0, so
// nth counts only calls made after failOn.
void ScriptedOffice::failOn(std::string member, int32_t slide, int nth, Status status) {
    std::lock_guard lock(state_->mutex);
    state_->rules.push_back(FailRule{std::move(member), slide, nth, status, 0});
}

void ScriptedOffice::clearFailures() {
    std::lock_guard lock(state_->mutex);
    state_->rules.clear();
}

std::vector<Call> ScriptedOffice::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

// Takes a copy of the calls under the lock, then formats them without holding it.
std::vector<std::string> ScriptedOffice::callTexts() const {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.text());
    return out;
}

// Matches the member name exactly, whatever the slide and args.
int ScriptedOffice::count(std::string_view member) const {
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const auto& c : state_->calls) n += c.member == member ? 1 : 0;
    return n;
}

void ScriptedOffice::clearCalls() {
    std::lock_guard lock(state_->mutex);
    state_->calls.clear();
}

// shared_from_this requires the office to be owned by a shared_ptr when install is called.
Status ScriptedOffice::install(std::string_view progId) {
    installBackend(kScriptedBackend, shared_from_this());
    return registerProgId(progId, "{5C1A7E00-0000-4000-8000-000000000001}", kScriptedBackend);
}

void ScriptedOffice::uninstall() {
    installBackend(kScriptedBackend, nullptr);
}

// Logged as FindWindow, but the result ignores fail rules; an empty scripted windowClass matches
// any class.
bool ScriptedOffice::mainWindowOpen(std::string_view windowClass) {
    std::lock_guard lock(state_->mutex);
    state_->record("FindWindow", 0, std::string(windowClass));
    const Script& s = state_->script;
    return s.running && (s.windowClass.empty() || s.windowClass == windowClass);
}

Result<std::shared_ptr<Application>> ScriptedOffice::application(std::string_view progId) {
    using R = Result<std::shared_ptr<Application>>;
    std::lock_guard lock(state_->mutex);
    // A failing CreateObject rule returns before any app is made or attached.
    if (Status s = state_->record("CreateObject", 0, std::string(progId)); s != Status::Ok) {
        return R::failure(s);
    }
    // A running program is attached to; otherwise one is started.
    auto app = state_->app.lock();
    if (!app || app->hasQuit()) {
        app = std::make_shared<ScriptedApp>(state_);
        state_->app = app;
        state_->script.running = true;
    }
    return R::success(app);
}

}  // namespace lanterra::office::testing

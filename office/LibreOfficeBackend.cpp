#include "office/LibreOfficeBackend.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "office/ChildProcess.h"
#include "office/OfficeProfile.h"
#include "office/PdfDocument.h"
#include "office/PdfPresentation.h"
#include "office/RunningOffice.h"
#include "office/RunningOfficeBackend.h"
#include "office/WorkFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"
#include "platform/fs/ShellOpen.h"
#include "platform/registry/Registry.h"

namespace lanterra::office {

namespace stdfs = std::filesystem;

namespace {

// Hidden slides are exported too, so that page i of the PDF is slide i.
constexpr const char* kPdfFilter =
    "pdf:impress_pdf_Export:{\"ExportHiddenSlides\":{\"type\":\"boolean\",\"value\":\"true\"}}";

std::optional<std::vector<char>> readWhole(const std::string& file) {
    auto bytes = fs::fileSystem().readFile(file);
    if (!bytes) return std::nullopt;
    return std::vector<char>(bytes->begin(), bytes->end());
}

// By content, not by name: a PDF is read as it is whatever it is called.
// The header may follow a little junk; PDF readers look in the first kilobyte.
std::optional<bool> looksLikePdf(const std::string& file) {
    constexpr size_t kHeadBytes = 1024;
    auto in = fs::fileSystem().openRead(file);
    if (!in) return std::nullopt;
    std::string head(kHeadBytes, '\0');
    const auto n = in->read(head.data(), head.size());
    if (!n) return std::nullopt;
    head.resize(*n);
    return head.find("%PDF-") != std::string::npos;
}

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A folder the file-system port names, as a host path; empty when it has none.
stdfs::path portFolder(const std::string& windowsFolder) {
    if (windowsFolder.empty()) return {};
    auto host = fs::fileSystem().toHost(windowsFolder);
    return host ? *host : stdfs::path();
}

// One LibreOffice per profile at a time: a second one would hand its work to
// the first and end with an error. The shared profile, warm after its first
// use, goes to whoever holds its lock; a conversion that finds it taken (by
// another thread, or a script converting decks side by side) starts on a
// profile of its own in its work folder, which goes with the folder.
class ProfileLease {
  public:
    explicit ProfileLease(const stdfs::path& workFolder) {
        const stdfs::path shared = sofficeProfileFolder();
        std::error_code ec;
        stdfs::create_directories(shared.parent_path(), ec);
        const std::string lock = shared.string() + ".lock";
        lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
            path_ = shared;
        } else {
            path_ = workFolder / "profile";
        }
        stdfs::create_directories(path_, ec);
        // Without the stamp soffice only starts slower.
        stampProfileVersion(path_);
    }
    ~ProfileLease() {
        if (lockFd_ >= 0) ::close(lockFd_);
    }
    ProfileLease(const ProfileLease&) = delete;
    ProfileLease& operator=(const ProfileLease&) = delete;

    const stdfs::path& path() const { return path_; }
    // Killed while it held the profile, perhaps while creating it: a fresh
    // one next time is cheaper than a lock or a half-written profile that
    // keeps every later start from working.
    void discard() {
        std::error_code ec;
        stdfs::remove_all(path_, ec);
    }

  private:
    int lockFd_ = -1;
    stdfs::path path_;
};

struct LoadOutcome {
    Status status = Status::Failed;
    std::unique_ptr<PdfDocument> pdf;
    std::string error;
};

// LibreOffice opens whatever it is given: a file no presentation filter
// takes (a broken download, a text file, a zip of something else, a text
// document under a presentation's name) is loaded as a text document, whose
// page would come out as a slide. Its PDF export names the kind of document
// it loaded (the office module whose document service the model supports) as
// the PDF's Creator: slides come only from a presentation or a drawing.
bool isSlideDocument(std::string_view creator) {
    for (std::string_view module : {"Impress", "Draw"}) {
        const auto at = creator.find(module);
        if (at == std::string_view::npos) continue;
        // A word of its own ("Impress", "LibreOffice Impress"), not part of another.
        const size_t end = at + module.size();
        const auto letter = [&](size_t i) {
            return std::isalpha(static_cast<unsigned char>(creator[i])) != 0;
        };
        if ((at == 0 || !letter(at - 1)) && (end == creator.size() || !letter(end))) return true;
    }
    return false;
}

LoadOutcome convertWithSoffice(const stdfs::path& source) {
    LoadOutcome result;
    WorkFolder work;
    if (work.path().empty()) {
        result.error = "cannot create a temporary folder for the conversion";
        return result;
    }
    const stdfs::path outDir = work.path() / "out";
    std::error_code ec;
    stdfs::create_directories(outDir, ec);
    ProfileLease profile(work.path());

    std::vector<std::string> argv = {
        sofficeProgram(), "-env:UserInstallation=" + fileUrl(profile.path()),
        "--headless",     "--invisible",
        "--nologo",       "--norestore",
        "--nodefault",    "--convert-to",
        kPdfFilter,       "--outdir",
        outDir.string(),  stdfs::absolute(source, ec).string()};
    const ChildOutcome run = runWithTimeLimit(argv, sofficeTimeLimit());
    if (run.kind == ChildOutcome::TimedOut || run.kind == ChildOutcome::Interrupted)
        profile.discard();
    switch (run.kind) {
        case ChildOutcome::SpawnFailed:
            result.status = Status::NotRunning;
            result.error = run.error;
            return result;
        case ChildOutcome::TimedOut:
            result.status = Status::Timeout;
            result.error = run.error;
            return result;
        case ChildOutcome::Signalled:
        case ChildOutcome::Interrupted:
            result.error = run.error;
            return result;
        case ChildOutcome::Exited:
            break;
    }
    // The PDF is named after the source; take whatever single PDF appeared,
    // so that no rule of LibreOffice's for naming it matters here.
    stdfs::path pdfFile;
    for (const auto& entry : stdfs::directory_iterator(outDir, ec)) {
        if (entry.is_regular_file(ec) &&
            fs::equalsNoCase(entry.path().extension().string(), ".pdf")) {
            pdfFile = entry.path();
        }
    }
    if (pdfFile.empty()) {
        result.error = run.code != 0 ? run.error : "LibreOffice could not open " + source.string();
        return result;
    }
    auto bytes = readWhole(fs::fileSystem().toWindows(pdfFile));
    if (!bytes) {
        result.error = "cannot read the PDF LibreOffice wrote";
        return result;
    }
    result.pdf = PdfDocument::load(std::move(*bytes), &result.error);
    if (!result.pdf) return result;
    if (const std::string kind = result.pdf->creator(); !isSlideDocument(kind)) {
        result.pdf.reset();
        result.error =
            source.string() + " is not a presentation: LibreOffice opened it as " +
            (kind.empty() ? std::string("a document of no known kind") : "a " + kind + " document");
        return result;
    }
    result.status = Status::Ok;
    return result;
}

class LoApplication : public Application {
  public:
    Result<std::string> version() override {
        if (quit_) return Result<std::string>::failure(Status::ObjectGone);
        return Result<std::string>::success(kLibreOfficeVersion);
    }
    // There is no window; its state is kept so that what is set reads back.
    Result<int32_t> windowState() override { return get(windowState_); }
    Status setWindowState(int32_t state) override { return set(windowState_, state); }
    Result<bool> visible() override { return get(visible_); }
    Status setVisible(bool v) override { return set(visible_, v); }
    Result<bool> assistantVisible() override { return get(assistant_); }
    Status setAssistantVisible(bool v) override { return set(assistant_, v); }
    // AppWindow belongs to the object model before version 8.
    Result<int32_t> appWindowState() override {
        return Result<int32_t>::failure(Status::NotSupported);
    }
    Status setAppWindowState(int32_t) override { return Status::NotSupported; }
    Result<bool> appWindowVisible() override { return Result<bool>::failure(Status::NotSupported); }
    Status setAppWindowVisible(bool) override { return Status::NotSupported; }

    Result<std::shared_ptr<Presentation>> open(std::string_view path, bool, bool, bool) override {
        using R = Result<std::shared_ptr<Presentation>>;
        try {
            if (quit_) return R::failure(Status::ObjectGone);
            const std::string file = fs::windowsFormOf(path);
            if (file.empty() || !fs::fileSystem().fileExists(file)) {
                return fail<R>(Status::FileNotFound, "no such file: " + std::string(path));
            }
            auto isPdf = looksLikePdf(file);
            if (!isPdf) return fail<R>(Status::Failed, "cannot read " + std::string(path));
            std::unique_ptr<PdfDocument> pdf;
            if (*isPdf) {
                auto bytes = readWhole(file);
                if (!bytes) return fail<R>(Status::Failed, "cannot read " + std::string(path));
                std::string error;
                pdf = PdfDocument::load(std::move(*bytes), &error);
                if (!pdf) return fail<R>(Status::Failed, error);
            } else {
                // LibreOffice is another program: it gets the host path.
                const auto source = fs::fileSystem().toHost(file);
                if (!source)
                    return fail<R>(Status::FileNotFound, "no such file: " + std::string(path));
                auto loaded = convertWithSoffice(*source);
                if (!loaded.pdf) return fail<R>(loaded.status, loaded.error);
                pdf = std::move(loaded.pdf);
            }
            auto presentation =
                std::make_shared<PdfPresentation>(std::move(pdf), std::string(path));
            presentations_.push_back(presentation);
            return R::success(presentation);
        } catch (const std::exception& e) {
            return fail<R>(Status::Failed, e.what());
        }
    }

    Result<std::shared_ptr<Presentation>> activePresentation() override {
        using R = Result<std::shared_ptr<Presentation>>;
        if (quit_) return R::failure(Status::ObjectGone);
        for (auto it = presentations_.rbegin(); it != presentations_.rend(); ++it) {
            if ((*it)->isOpen()) return R::success(*it);
        }
        return fail<R>(Status::NotRunning, "no presentation is open");
    }

    Status quit() override {
        if (quit_) return Status::ObjectGone;
        for (auto& p : presentations_) {
            if (p->isOpen()) p->close();
        }
        presentations_.clear();
        quit_ = true;
        return Status::Ok;
    }

    Status setNoticeTexts(const NoticeTexts& texts) override {
        if (quit_) return Status::ObjectGone;
        notices_ = texts;
        return Status::Ok;
    }

    bool exportCompleteOnReturn() const override { return true; }
    std::string lastError() const override { return lastError_; }

  private:
    template <typename T>
    Result<T> get(const T& field) {
        if (quit_) return Result<T>::failure(Status::ObjectGone);
        return Result<T>::success(field);
    }
    template <typename T>
    Status set(T& field, T value) {
        if (quit_) return Status::ObjectGone;
        field = value;
        return Status::Ok;
    }
    template <typename R>
    R fail(Status s, std::string error) {
        lastError_ = std::move(error);
        return R::failure(s);
    }

    bool quit_ = false;
    int32_t windowState_ = kWindowNormal;
    bool visible_ = false;
    bool assistant_ = false;
    NoticeTexts notices_;
    std::vector<std::shared_ptr<PdfPresentation>> presentations_;
    std::string lastError_;
};

// The office the user works in, when its extension answers on this user's
// pipe, is the running program; otherwise each conversion starts its own.
class LoBackend : public Backend {
  public:
    bool mainWindowOpen(std::string_view) override {
        return connectRunningOffice(runningOfficeLimits()) != nullptr;
    }
    Result<std::shared_ptr<Application>> application(std::string_view) override {
        try {
            std::shared_ptr<Application> own = std::make_shared<LoApplication>();
            if (std::shared_ptr<RunningOfficeLink> link =
                    connectRunningOffice(runningOfficeLimits())) {
                return Result<std::shared_ptr<Application>>::success(
                    runningOfficeApplication(std::move(link), std::move(own)));
            }
            return Result<std::shared_ptr<Application>>::success(std::move(own));
        } catch (...) {
            return Result<std::shared_ptr<Application>>::failure(Status::Failed);
        }
    }
};

}  // namespace

std::shared_ptr<Backend> libreOfficeBackend() {
    static auto backend = std::make_shared<LoBackend>();
    return backend;
}

std::string sofficeProgram() {
    return reg::classProgram(*reg::installedClass(reg::kOfficeProgId));
}

bool sofficeAvailable() {
    return fs::programFound(sofficeProgram());
}

std::chrono::milliseconds sofficeTimeLimit() {
    constexpr std::chrono::milliseconds kDefault{120000};
    const char* env = std::getenv("LANTERRA_SOFFICE_TIMEOUT");
    if (!env || !*env) return kDefault;
    char* end = nullptr;
    double seconds = std::strtod(env, &end);
    if (end == env || *end != '\0' || !(seconds > 0) || seconds > 86400) return kDefault;
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

stdfs::path sofficeProfileFolder() {
    stdfs::path appData = portFolder(fs::fileSystem().shellFolder(fs::ShellFolder::AppData));
    if (appData.empty()) appData = envText("XDG_DATA_HOME");
    if (appData.empty() && !envText("HOME").empty())
        appData = stdfs::path(envText("HOME")) / ".local/share";
    if (appData.empty()) appData = stdfs::path("/tmp/lanterra-appdata");
    return appData / "lanterra" / "lo-profile";
}

std::string fileUrl(const stdfs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    std::error_code ec;
    for (unsigned char c : stdfs::absolute(path, ec).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace lanterra::office

namespace lanterra::office {

std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url) {
    constexpr std::string_view kLocal = "file:///";
    constexpr std::string_view kLocalHost = "file://localhost/";
    std::string_view rest;
    if (url.substr(0, kLocal.size()) == kLocal) {
        rest = url.substr(kLocal.size() - 1);
    } else if (url.substr(0, kLocalHost.size()) == kLocalHost) {
        rest = url.substr(kLocalHost.size() - 1);
    } else {
        return std::nullopt;
    }
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
        // A NUL would cut the path short where the host reads it.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return std::filesystem::path(path);
}

}  // namespace lanterra::office

/*
 * Adapts a RunningOfficeLink to the Application and Presentation ports. activePresentation binds
 * the link to the user's presentation and wraps it in a RunningPresentation. On its first slide
 * question, that presentation exports the whole deck once to a PDF in a work folder, loads it, and
 * answers every later slide question from that PdfPresentation. Opening files, window state,
 * notice texts and the version go to the opener application. Quit and close drop only the snapshot
 * and this side's handle. The link is shared between the application and the presentations it
 * hands out.
 */
#include "office/RunningOfficeBackend.h"

#include "office/LibreOfficeBackend.h"
#include "office/PdfDocument.h"
#include "office/PdfPresentation.h"
#include "office/WorkFolder.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::office {

namespace {

// link_ and document_ are fixed at construction; slides_ is filled lazily by takeSnapshot and
// dropped by close, after which slide, name and saved calls fail with ObjectGone.
class RunningPresentation : public Presentation {
  public:
    RunningPresentation(std::shared_ptr<RunningOfficeLink> link, RunningDocument document)
        : link_(std::move(link)), document_(std::move(document)) {}

    Result<int32_t> slideCount() override {
        if (const Status s = takeSnapshot(); s != Status::Ok) return Result<int32_t>::failure(s);
        return slides_->slideCount();
    }
    Status exportSlide(int32_t slide, std::string_view file, std::string_view filter, int32_t width,
                       int32_t height) override {
        if (const Status s = takeSnapshot(); s != Status::Ok) return s;
        return slides_->exportSlide(slide, file, filter, width, height);
    }
    // The picture in memory, as from a PDF of our own: no file between.
    Status renderSlide(int32_t slide, int32_t width, int32_t height,
                       lanterra::imaging::Bitmap& into) override {
        if (const Status s = takeSnapshot(); s != Status::Ok) return s;
        return slides_->renderSlide(slide, width, height, into);
    }
    // Copying to the clipboard is not offered for a running office: NotSupported while open,
    // ObjectGone after close.
    Status copySlide(int32_t) override {
        return closed_ ? Status::ObjectGone : Status::NotSupported;
    }
    Result<double> slideWidth() override {
        if (const Status s = takeSnapshot(); s != Status::Ok) return Result<double>::failure(s);
        return slides_->slideWidth();
    }
    Result<double> slideHeight() override {
        if (const Status s = takeSnapshot(); s != Status::Ok) return Result<double>::failure(s);
        return slides_->slideHeight();
    }
    // The user goes on working in the presentation: only the copy goes.
    Status close() override {
        if (closed_) return Status::ObjectGone;
        closed_ = true;
        slides_.reset();
        return Status::Ok;
    }
    Status remove() override { return close(); }

    Result<std::string> name() override {
        if (closed_) return Result<std::string>::failure(Status::ObjectGone);
        if (auto path = pathOfFileUrl(document_.url))
            return Result<std::string>::success(path->filename().string());
        return Result<std::string>::success(document_.title);
    }
    // The path in drive form; a presentation never saved has only its title.
    Result<std::string> fullName() override {
        if (closed_) return Result<std::string>::failure(Status::ObjectGone);
        if (auto path = pathOfFileUrl(document_.url))
            return Result<std::string>::success(fs::fileSystem().toWindows(*path));
        return Result<std::string>::success(document_.title);
    }
    // Read live from the link rather than from the snapshot: saved is the negation of the office's
    // modified flag, and a link failure passes its status through.
    Result<bool> saved() override {
        if (closed_) return Result<bool>::failure(Status::ObjectGone);
        auto modified = link_->modified();
        if (!modified.ok()) return Result<bool>::failure(modified.status);
        return Result<bool>::success(!modified.value);
    }

    // Errors of the snapshot itself (temporary folder, reading back, PDF parsing) come first;
    // otherwise the link's last error.
    std::string lastError() const { return error_.empty() ? link_->lastError() : error_; }

  private:
    // Builds the PDF snapshot once. A call with slides_ already set returns Ok at once, so every
    // slide answer comes from one export even if the user edits meanwhile. A failed attempt leaves
    // slides_ empty, so the next call tries again.
    Status takeSnapshot() {
        if (closed_) return Status::ObjectGone;
        if (slides_) return Status::Ok;
        error_.clear();
        // The folder and the exported PDF are removed when work goes out of scope, so the PDF is
        // read into memory and loaded from those bytes before that happens.
        WorkFolder work;
        if (work.path().empty()) {
            error_ = "cannot create a temporary folder for the conversion";
            return Status::Failed;
        }
        const auto pdfFile = work.path() / "slides.pdf";
        if (const Status s = link_->exportPdf(pdfFile.string()); s != Status::Ok) return s;
        // The office wrote to a host path; the file is read back through the port's file system
        // under its drive-form name.
        auto bytes = fs::fileSystem().readFile(fs::fileSystem().toWindows(pdfFile));
        if (!bytes) {
            error_ = "cannot read the PDF the office wrote";
            return Status::Failed;
        }
        // On failure load writes its reason into error_, which lastError then reports.
        auto pdf = PdfDocument::load(std::vector<char>(bytes->begin(), bytes->end()), &error_);
        if (!pdf) return Status::Failed;
        slides_ = std::make_unique<PdfPresentation>(std::move(pdf), document_.url);
        return Status::Ok;
    }

    std::shared_ptr<RunningOfficeLink> link_;
    RunningDocument document_;
    std::unique_ptr<PdfPresentation> slides_;
    bool closed_ = false;
    std::string error_;
};

class RunningApplication : public Application {
  public:
    // link_ serves the active presentation; opener is a separate office that serves every other
    // member.
    RunningApplication(std::shared_ptr<RunningOfficeLink> link, std::shared_ptr<Application> opener)
        : link_(std::move(link)), opener_(std::move(opener)) {}

    Result<std::string> version() override { return opener_->version(); }
    Result<int32_t> windowState() override { return opener_->windowState(); }
    Status setWindowState(int32_t state) override { return opener_->setWindowState(state); }
    Result<bool> visible() override { return opener_->visible(); }
    Status setVisible(bool v) override { return opener_->setVisible(v); }
    Result<bool> assistantVisible() override { return opener_->assistantVisible(); }
    Status setAssistantVisible(bool v) override { return opener_->setAssistantVisible(v); }
    Result<int32_t> appWindowState() override { return opener_->appWindowState(); }
    Status setAppWindowState(int32_t state) override { return opener_->setAppWindowState(state); }
    Result<bool> appWindowVisible() override { return opener_->appWindowVisible(); }
    Status setAppWindowVisible(bool v) override { return opener_->setAppWindowVisible(v); }

    Result<std::shared_ptr<Presentation>> open(std::string_view path, bool readOnly, bool untitled,
                                               bool withWindow) override {
        // Opening through the opener lets go of the running presentation, so lastError then
        // reports the link or the opener rather than an old snapshot.
        active_.reset();
        return opener_->open(path, readOnly, untitled, withWindow);
    }

    // Each call binds afresh: the previous RunningPresentation is let go, and a new one with its
    // own snapshot is made for whatever presentation is current now.
    Result<std::shared_ptr<Presentation>> activePresentation() override {
        using R = Result<std::shared_ptr<Presentation>>;
        active_.reset();
        RunningDocument document;
        if (const Status s = link_->bindActivePresentation(document); s != Status::Ok)
            return R::failure(s);
        // make_shared may throw, for example bad_alloc; that is turned into Failed rather than
        // passed through the port.
        try {
            active_ = std::make_shared<RunningPresentation>(link_, std::move(document));
        } catch (...) {
            return R::failure(Status::Failed);
        }
        return R::success(active_);
    }

    // The user's office goes on running; what the opener opened is closed.
    Status quit() override {
        // Closing drops only the snapshot; the user's presentation stays open, and the link stays
        // shared with any presentation still held elsewhere.
        if (active_) active_->close();
        active_.reset();
        return opener_->quit();
    }
    Status setNoticeTexts(const NoticeTexts& texts) override {
        return opener_->setNoticeTexts(texts);
    }
    // True here whatever the opener reports.
    bool exportCompleteOnReturn() const override { return true; }
    // The active presentation's own error comes first, then the link's, and only when the link has
    // none, the opener's.
    std::string lastError() const override {
        if (active_) return active_->lastError();
        const std::string linkError = link_->lastError();
        return linkError.empty() ? opener_->lastError() : linkError;
    }

  private:
    std::shared_ptr<RunningOfficeLink> link_;
    std::shared_ptr<Application> opener_;
    std::shared_ptr<RunningPresentation> active_;
};

}  // namespace

// The link is shared, so the application and each presentation it hands out can outlive one
// another.
std::shared_ptr<Application> runningOfficeApplication(std::shared_ptr<RunningOfficeLink> link,
                                                      std::shared_ptr<Application> opener) {
    return std::make_shared<RunningApplication>(std::move(link), std::move(opener));
}

}  // namespace lanterra::office

/*
 * Implements the objects through which the add-in sees Impress: documents as presentations, their
 * show settings, the window of a running show, and the application that tracks documents and
 * shows. Each UNO call runs inside call or callStatus, which turn UNO exceptions into the port's
 * statuses, so failures come back as results rather than as exceptions. ImpressApplication learns
 * of documents through documentEvent and closing, keeping closing_ (under closingMutex_) and
 * closed_ so that a document that is going away is counted and announced exactly once. A show
 * starts with showRequested from SettingsObject::run; tick polls until its controller appears,
 * startTracking then attaches a ShowListener whose events are posted through postEntry_ to the
 * sink, and fireShowEnd closes the show once.
 */
#include "vistrel/impress/ImpressHost.h"

#include <chrono>
#include <com/sun/star/animations/XAnimationNode.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/GraphicExportFilter.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/presentation/EffectNodeType.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowListener.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <filesystem>
#include <optional>
#include <osl/file.hxx>
#include <rtl/uri.hxx>

#include "imaging/Image.h"
#include "platform/fs/FileSystem.h"
#include "vistrel/impress/DisplayScreen.h"
#include "vistrel/impress/MainThread.h"
#include "vistrel/impress/UnoText.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;
namespace beans = css::beans;
using rtl::OUString;

namespace {

// The service a document must support for isPresentation to accept it.
constexpr const char* kPresentationService = "com.sun.star.presentation.PresentationDocument";
// How long the controller of a show the add-in started may take to appear.
constexpr auto kShowAppearTimeout = std::chrono::seconds(10);
// An export waits until the show has rested this long. It renders on
// Impress's loop, so keys typed meanwhile arrive together, and the show drops
// inputs that come within 20 ms of a slide change: quick presses are left to
// the show first. A slide the projector already holds is shown at once.
constexpr int32_t kShowRestBeforeExportMs = 150;
// Impress measures pages in hundredths of a millimetre, and 2540 of them make one inch of 72
// points; a page width of 28000 thus gives 28000 * 72 / 2540, about 793.7 points.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// A failed UNO call as the port's status.
template <typename T, typename F>
Result<T> call(F body) {
    // DisposedException and IllegalArgumentException both derive from uno::Exception, so they must
    // be caught before it or they would come back as Failed; exceptions that are not UNO
    // exceptions are not caught here and propagate to the caller.
    try {
        return Result<T>::success(body());
    } catch (const css::lang::DisposedException&) {
        return Result<T>::failure(Status::ObjectGone);
    } catch (const css::lang::IllegalArgumentException&) {
        return Result<T>::failure(Status::InvalidArgument);
    } catch (const uno::Exception&) {
        return Result<T>::failure(Status::Failed);
    }
}

// The same as call for a body that returns nothing: the placeholder bool is dropped and only the
// status is kept.
template <typename F>
Status callStatus(F body) {
    auto r = call<bool>([&] {
        body();
        return true;
    });
    return r.status;
}

// UNO identity is the XInterface of an object, so two references held through different interfaces
// of one object compare equal here; two null references also compare equal.
bool sameObject(const uno::Reference<uno::XInterface>& a,
                const uno::Reference<uno::XInterface>& b) {
    return uno::Reference<uno::XInterface>(a, uno::UNO_QUERY) ==
           uno::Reference<uno::XInterface>(b, uno::UNO_QUERY);
}

bool contains(const std::vector<uno::Reference<uno::XInterface>>& list,
              const uno::Reference<uno::XInterface>& object) {
    for (const auto& o : list)
        if (sameObject(o, object)) return true;
    return false;
}

// Throws when the document does not supply a presentation; the enclosing call turns that into a
// failed status.
uno::Reference<css::presentation::XPresentation2> presentationOf(const Model& document) {
    uno::Reference<css::presentation::XPresentationSupplier> supplier(document,
                                                                      uno::UNO_QUERY_THROW);
    return uno::Reference<css::presentation::XPresentation2>(supplier->getPresentation(),
                                                             uno::UNO_QUERY_THROW);
}

uno::Reference<css::container::XIndexAccess> pagesOf(const Model& document) {
    uno::Reference<css::drawing::XDrawPagesSupplier> supplier(document, uno::UNO_QUERY_THROW);
    return uno::Reference<css::container::XIndexAccess>(supplier->getDrawPages(),
                                                        uno::UNO_QUERY_THROW);
}

// A null model counts as a document that is gone, just as a closed one does.
void checkAlive(const Model& document) {
    if (!document.is()) throw css::lang::DisposedException();
    // A closed document's model throws DisposedException on its first call.
    (void)document->getURL();
}

// The name of the first slide a show shows (hidden ones are passed by).
OUString firstShownPageName(const Model& document) {
    auto pages = pagesOf(document);
    for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
        uno::Reference<beans::XPropertySet> page(pages->getByIndex(i), uno::UNO_QUERY);
        bool visible = true;
        // A page without a property set, or whose Visible value does not extract as a bool, keeps
        // the default and counts as shown.
        if (page.is()) page->getPropertyValue("Visible") >>= visible;
        uno::Reference<css::container::XNamed> named(page, uno::UNO_QUERY);
        // A shown page that cannot report its name is passed by as well.
        if (visible && named.is()) return named->getName();
    }
    // An empty name makes run fall back to a plain start.
    return OUString();
}

// Case is ignored, so "JPEG" and "jpg" both give "image/jpeg"; an unknown filter gives an empty
// type, which exportSlide rejects as InvalidArgument.
OUString mediaTypeOf(std::string_view filter) {
    std::string lower;
    for (char c : filter) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The office knows Windows bitmaps by this type only: for "image/bmp" it
    // finds no filter and draws the page at its screen's resolution.
    if (lower == "bmp") return "image/x-MS-bmp";
    if (lower == "png") return "image/png";
    if (lower == "jpg" || lower == "jpeg") return "image/jpeg";
    if (lower == "gif") return "image/gif";
    return OUString();
}

// ---------------------------------------------------------------------------

class SettingsObject : public SlideShowSettings {
  public:
    // The starter is held weakly, so settings handed to the add-in do not keep the application
    // alive.
    SettingsObject(Model document, std::weak_ptr<ShowStarter> starter)
        : document_(std::move(document)), starter_(std::move(starter)) {}

    Result<bool> showWithAnimation() override {
        return call<bool>([&] {
            checkAlive(document_);
            bool allow = true;
            // If the property is missing or not a bool, animations count as allowed.
            presentationOf(document_)->getPropertyValue("AllowAnimations") >>= allow;
            return allow;
        });
    }
    Status setShowWithAnimation(bool withAnimation) override {
        return callStatus([&] {
            checkAlive(document_);
            presentationOf(document_)->setPropertyValue("AllowAnimations", uno::Any(withAnimation));
        });
    }
    Status run() override {
        return callStatus([&] {
            checkAlive(document_);
            // The starter hears of the show before it starts, so that its tick can look for the
            // controller; once the starter is gone the show still starts, only untracked.
            if (auto starter = starter_.lock()) starter->showRequested(document_);
            auto presentation = presentationOf(document_);
            // Left to itself Impress starts at the slide selected in the
            // editor; the show starts at its beginning unless the user's show
            // settings name a start slide or a custom show.
            OUString firstPage, customShow;
            presentation->getPropertyValue("FirstPage") >>= firstPage;
            presentation->getPropertyValue("CustomShow") >>= customShow;
            // With FirstPage and CustomShow both empty, first is the name of the first shown
            // slide; if the user set either one, first stays empty and a plain start keeps their
            // choice.
            const OUString first = firstPage.isEmpty() && customShow.isEmpty()
                                       ? firstShownPageName(document_)
                                       : OUString();
            if (first.isEmpty()) {
                presentation->start();
                return;
            }
            // Starts the show with a FirstPage argument that names the slide found above.
            presentation->startWithArguments(sequenceOf({beans::PropertyValue(
                "FirstPage", -1, uno::Any(first), beans::PropertyState_DIRECT_VALUE)}));
        });
    }

  private:
    Model document_;
    std::weak_ptr<ShowStarter> starter_;
};

// One document seen as a presentation; every call first checks that the model is still alive, so a
// closed document gives ObjectGone.
class PresentationObject : public Presentation {
  public:
    PresentationObject(uno::Reference<uno::XComponentContext> context, Model document,
                       std::weak_ptr<ShowStarter> starter)
        : context_(std::move(context)),
          document_(std::move(document)),
          starter_(std::move(starter)) {}

    Result<std::string> name() override {
        return call<std::string>([&] {
            checkAlive(document_);
            const OUString url = document_->getURL();
            // A document that was never saved has no URL, so its window title serves as its name,
            // or an empty string if it has none.
            if (url.isEmpty()) {
                uno::Reference<css::frame::XTitle> title(document_, uno::UNO_QUERY);
                return title.is() ? fromUno(title->getTitle()) : std::string();
            }
            // lastIndexOf gives -1 when there is no '/', so copy(0) keeps the whole URL;
            // ".../My%20Talk.odp" becomes "My Talk.odp".
            const OUString last = url.copy(url.lastIndexOf('/') + 1);
            return fromUno(rtl::Uri::decode(last, rtl_UriDecodeWithCharset, RTL_TEXTENCODING_UTF8));
        });
    }
    Result<std::string> fullName() override {
        return call<std::string>([&] {
            checkAlive(document_);
            const OUString url = document_->getURL();
            OUString path;
            // An empty URL, or one that is not a file URL, is returned as it stands.
            if (url.isEmpty() ||
                osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
                return fromUno(url);
            const std::string host = fromUno(path);
            const std::string windows = lanterra::fs::windowsFormOf(host);
            // An empty Windows form means there is none, and the host path is returned instead.
            return windows.empty() ? host : windows;
        });
    }
    Result<bool> saved() override {
        return call<bool>([&] {
            checkAlive(document_);
            uno::Reference<css::util::XModifiable> modifiable(document_, uno::UNO_QUERY_THROW);
            // Saved is the inverse of the model's modified flag, and setSaved below sets that flag
            // the same way.
            return !modifiable->isModified();
        });
    }
    Status setSaved(bool saved) override {
        return callStatus([&] {
            checkAlive(document_);
            uno::Reference<css::util::XModifiable> modifiable(document_, uno::UNO_QUERY_THROW);
            modifiable->setModified(!saved);
        });
    }
    // Both sizes come from the first page, in points.
    Result<double> slideWidth() override { return pageSize("Width"); }
    Result<double> slideHeight() override { return pageSize("Height"); }
    Result<int32_t> slideCount() override {
        return call<int32_t>([&] {
            checkAlive(document_);
            return static_cast<int32_t>(pagesOf(document_)->getCount());
        });
    }
    Result<bool> slideHidden(int32_t slide) override {
        return call<bool>([&] {
            checkAlive(document_);
            auto pages = pagesOf(document_);
            // Slides are numbered from 1; 0, a negative number, or one beyond the count gives
            // InvalidArgument.
            if (slide < 1 || slide > pages->getCount()) throw css::lang::IllegalArgumentException();
            uno::Reference<beans::XPropertySet> page(pages->getByIndex(slide - 1),
                                                     uno::UNO_QUERY_THROW);
            // Impress marks a slide its show passes by as not visible.
            bool visible = true;
            page->getPropertyValue("Visible") >>= visible;
            return !visible;
        });
    }
    Status exportSlide(int32_t slide, std::string_view file, std::string_view filter, int32_t width,
                       int32_t height) override {
        // Arguments are checked before the file system is touched.
        const OUString mediaType = mediaTypeOf(filter);
        if (mediaType.isEmpty() || width <= 0 || height <= 0) return Status::InvalidArgument;
        const auto host = lanterra::fs::fileSystem().toHost(file);
        if (!host) return Status::InvalidArgument;
        // The office writes the slide under a hidden name beside the target;
        // it takes the target's place only once it has the asked size, so the
        // target holds the last picture or the whole new one, never a part.
        const std::filesystem::path part = host->parent_path() / ("." + host->filename().string());
        // Its destructor deletes the part file on every way out of this method, including
        // failures; after a successful rename there is nothing left to delete and the ignored
        // error absorbs that.
        struct RemovePart {
            const std::filesystem::path& path;
            ~RemovePart() {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        } removePart{part};
        return callStatus([&] {
            checkAlive(document_);
            auto pages = pagesOf(document_);
            if (slide < 1 || slide > pages->getCount()) throw css::lang::IllegalArgumentException();
            uno::Reference<css::lang::XComponent> page(pages->getByIndex(slide - 1),
                                                       uno::UNO_QUERY_THROW);
            OUString url;
            // A path that cannot be turned into a file URL gives InvalidArgument.
            if (osl::FileBase::getFileURLFromSystemPath(toUno(part.string()), url) !=
                osl::FileBase::E_None)
                throw css::lang::IllegalArgumentException();
            auto exporter = css::drawing::GraphicExportFilter::create(context_);
            // The source is the single page, so only that slide is drawn.
            exporter->setSourceDocument(page);
            uno::Sequence<beans::PropertyValue> filterData(2);
            filterData.getArray()[0].Name = "PixelWidth";
            filterData.getArray()[0].Value <<= width;
            filterData.getArray()[1].Name = "PixelHeight";
            filterData.getArray()[1].Value <<= height;
            uno::Sequence<beans::PropertyValue> args(3);
            args.getArray()[0].Name = "URL";
            args.getArray()[0].Value <<= url;
            args.getArray()[1].Name = "MediaType";
            args.getArray()[1].Value <<= mediaType;
            args.getArray()[2].Name = "FilterData";
            args.getArray()[2].Value <<= filterData;
            // A filter call that reports false gives Failed, and the part is then removed.
            if (!exporter->filter(args)) throw uno::RuntimeException();
            // The office draws a page at the asked size; should a version of
            // it keep a size of its own, the picture is resampled here.
            if (lanterra::imaging::FitFileToSize(part, width, height) != lanterra::imaging::kOk)
                throw uno::RuntimeException();
            std::error_code error;
            // The rename puts the finished picture in the target's place.
            std::filesystem::rename(part, *host, error);
            if (error) throw uno::RuntimeException();
        });
    }
    Result<std::shared_ptr<SlideShowSettings>> showSettings() {
        using R = Result<std::shared_ptr<SlideShowSettings>>;
        try {
            // A document that is gone gives ObjectGone before any settings object is made.
            checkAlive(document_);
        } catch (const uno::Exception&) {
            return R::failure(Status::ObjectGone);
        }
        return R::success(std::make_shared<SettingsObject>(document_, starter_));
    }
    Result<std::shared_ptr<SlideShowSettings>> slideShowSettings() override {
        return showSettings();
    }

  private:
    // Reads the first page, so a document without pages fails on getByIndex and gives Failed; a
    // missing property leaves the size at 0.
    Result<double> pageSize(const char* which) {
        return call<double>([&] {
            checkAlive(document_);
            uno::Reference<beans::XPropertySet> page(pagesOf(document_)->getByIndex(0),
                                                     uno::UNO_QUERY_THROW);
            sal_Int32 size = 0;
            page->getPropertyValue(OUString::createFromAscii(which)) >>= size;
            return size * kPointsPerHundredthMm;
        });
    }

    uno::Reference<uno::XComponentContext> context_;
    Model document_;
    std::weak_ptr<ShowStarter> starter_;
};

}  // namespace

std::shared_ptr<Presentation> makePresentation(uno::Reference<uno::XComponentContext> context,
                                               Model document, std::weak_ptr<ShowStarter> starter) {
    return std::make_shared<PresentationObject>(std::move(context), std::move(document),
                                                std::move(starter));
}

// A null object, one without service info, or one that throws (such as a closed document) is not a
// presentation.
bool isPresentation(const uno::Reference<uno::XInterface>& document) {
    uno::Reference<css::lang::XServiceInfo> info(document, uno::UNO_QUERY);
    try {
        return info.is() && info->supportsService(OUString::createFromAscii(kPresentationService));
    } catch (const uno::Exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// The show the add-in started.

enum class ShowEvent { Transition, Build };

// Receives the callbacks of the show Impress runs and forwards only slide transitions and
// click-started builds; the others are ignored.
class ShowListener : public cppu::WeakImplHelper1<css::presentation::XSlideShowListener> {
  public:
    ShowListener(ImpressApplication::EntryPoster postEntry, std::function<void(ShowEvent)> onEvent)
        : postEntry_(std::move(postEntry)), onEvent_(std::move(onEvent)) {}

    void SAL_CALL slideTransitionStarted() override { post(ShowEvent::Transition); }
    // A click's effect starting is a build step; the effects that follow it
    // on their own are part of that step.
    void SAL_CALL beginEvent(const uno::Reference<css::animations::XAnimationNode>& node) override {
        if (!node.is()) return;
        const auto userData = node->getUserData();
        // Every entry whose node-type is ON_CLICK posts a build; nodes of any other type post
        // nothing.
        for (const auto& value : userData) {
            sal_Int16 type = 0;
            if (value.Name == "node-type" && (value.Value >>= type) &&
                type == css::presentation::EffectNodeType::ON_CLICK)
                post(ShowEvent::Build);
        }
    }
    void SAL_CALL paused() override {}
    void SAL_CALL resumed() override {}
    void SAL_CALL slideTransitionEnded() override {}
    void SAL_CALL slideAnimationsEnded() override {}
    void SAL_CALL slideEnded(sal_Bool) override {}
    void SAL_CALL hyperLinkClicked(const OUString&) override {}
    void SAL_CALL endEvent(const uno::Reference<css::animations::XAnimationNode>&) override {}
    void SAL_CALL repeat(const uno::Reference<css::animations::XAnimationNode>&,
                         sal_Int32) override {}
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

  private:
    // Out of the show's own call stack, and into the add-in through its gate.
    void post(ShowEvent event) {
        // The callback is copied into the task, so the posted task does not depend on the listener
        // that posted it.
        auto onEvent = onEvent_;
        postEntry_([onEvent, event] { onEvent(event); });
    }

    ImpressApplication::EntryPoster postEntry_;
    std::function<void(ShowEvent)> onEvent_;
};

// The state of the one show the add-in started, shared by the window objects and reached by the
// listener's callback through a weak pointer. deadline limits the wait for the controller, ended
// is set only by fireShowEnd, and sawTransition with firstIndex keep the first slide from being
// announced twice.
struct ImpressApplication::Show {
    Model document;
    uno::Reference<css::presentation::XPresentation2> presentation;
    uno::Reference<css::presentation::XSlideShowController> controller;
    uno::Reference<css::presentation::XSlideShowListener> listener;
    std::chrono::steady_clock::time_point deadline;
    bool ended = false;
    bool sawTransition = false;
    sal_Int32 firstIndex = -1;
    std::optional<ScreenInfo> monitor;  // the monitor the show fills
};

namespace {

// The window of the running show; once the show has ended, both of its calls give ObjectGone.
class WindowObject : public SlideShowWindow {
  public:
    WindowObject(uno::Reference<uno::XComponentContext> context,
                 std::shared_ptr<ImpressApplication::Show> show, std::weak_ptr<ShowStarter> starter)
        : context_(std::move(context)), show_(std::move(show)), starter_(std::move(starter)) {}

    Result<std::shared_ptr<Presentation>> presentation() override {
        using R = Result<std::shared_ptr<Presentation>>;
        if (show_->ended) return R::failure(Status::ObjectGone);
        return R::success(makePresentation(context_, show_->document, starter_));
    }
    Result<int32_t> slideNumber() override {
        if (show_->ended) return Result<int32_t>::failure(Status::ObjectGone);
        return call<int32_t>([&] {
            // A controller that is missing or no longer running counts as gone, which gives
            // ObjectGone.
            if (!show_->controller.is() || !show_->controller->isRunning())
                throw css::lang::DisposedException();
            // The controller counts the slides it shows, hidden ones left
            // out: the number is the slide's place in the presentation.
            uno::Reference<uno::XInterface> current(show_->controller->getCurrentSlide(),
                                                    uno::UNO_QUERY);
            auto pages = pagesOf(show_->document);
            for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
                uno::Reference<uno::XInterface> page(pages->getByIndex(i), uno::UNO_QUERY);
                // Matching the page gives its place among all slides: with slide 2 hidden, the
                // third page has controller index 1 but is reported as 3.
                if (current.is() && page == current) return static_cast<int32_t>(i + 1);
            }
            // If no page matches, the controller's index, which counts only shown slides, is used,
            // plus one.
            return static_cast<int32_t>(show_->controller->getCurrentSlideIndex() + 1);
        });
    }

  private:
    uno::Reference<uno::XComponentContext> context_;
    std::shared_ptr<ImpressApplication::Show> show_;
    std::weak_ptr<ShowStarter> starter_;
};

}  // namespace

ImpressApplication::ImpressApplication(uno::Reference<uno::XComponentContext> context,
                                       EntryPoster postEntry)
    : context_(std::move(context)), bars_(context_), postEntry_(std::move(postEntry)) {
    // Without a poster of its own, entries go to Impress's main thread.
    if (!postEntry_) {
        postEntry_ = [context = context_](std::function<void()> task) {
            postToMainThread(context, std::move(task));
        };
    }
    bars_.load();
}

// Detaches the listener from a show still tracked; failures are ignored because the controller may
// already be gone.
ImpressApplication::~ImpressApplication() {
    if (show_ && show_->controller.is() && show_->listener.is()) {
        try {
            show_->controller->removeSlideShowListener(show_->listener);
        } catch (const uno::Exception&) {
        }
    }
}

void ImpressApplication::setEventSink(HostEvents* sink) {
    sink_ = sink;
}

// Counts the desktop's presentations not yet closed, plus closing ones the desktop no longer
// lists: two open and one closing that has already left the desktop give 3.
Result<int32_t> ImpressApplication::presentationCount() {
    return call<int32_t>([&] {
        auto desktop = css::frame::Desktop::create(context_);
        auto components = desktop->getComponents()->createEnumeration();
        int32_t count = 0;
        std::vector<uno::Reference<uno::XInterface>> seen;
        while (components->hasMoreElements()) {
            uno::Reference<uno::XInterface> component;
            components->nextElement() >>= component;
            if (!isPresentation(component) || contains(closed_, component)) continue;
            seen.push_back(component);
            ++count;
        }
        // Every use of closing_ here is under closingMutex_; closed_ is used without it.
        std::lock_guard lock(closingMutex_);
        for (const auto& document : closing_)
            if (!contains(seen, document) && !contains(closed_, document)) ++count;
        return count;
    });
}

// Prefers the current component; if that is not an open presentation, the first open presentation
// on the desktop is used.
Result<std::shared_ptr<Presentation>> ImpressApplication::activePresentation() {
    using R = Result<std::shared_ptr<Presentation>>;
    try {
        auto desktop = css::frame::Desktop::create(context_);
        Model current(desktop->getCurrentComponent(), uno::UNO_QUERY);
        if (!isPresentation(current) || contains(closed_, current)) {
            current.clear();
            auto components = desktop->getComponents()->createEnumeration();
            while (!current.is() && components->hasMoreElements()) {
                Model candidate;
                components->nextElement() >>= candidate;
                if (isPresentation(candidate) && !contains(closed_, candidate)) current = candidate;
            }
        }
        // No presentation at all gives NotRunning, and any UNO error gives Failed.
        if (!current.is()) return R::failure(Status::NotRunning);
        return R::success(makePresentation(context_, current, weak_from_this()));
    } catch (const uno::Exception&) {
        return R::failure(Status::Failed);
    }
}

Result<std::shared_ptr<CommandBar>> ImpressApplication::commandBar(std::string_view name) {
    return Result<std::shared_ptr<CommandBar>>::success(bars_.bar(name));
}

Result<int32_t> ImpressApplication::commandBarCount() {
    return Result<int32_t>::success(bars_.barCount());
}

Result<std::shared_ptr<CommandBar>> ImpressApplication::commandBarAt(int32_t index) {
    using R = Result<std::shared_ptr<CommandBar>>;
    auto bar = bars_.barAt(index);
    // An index the bars do not have gives InvalidArgument.
    return bar ? R::success(bar) : R::failure(Status::InvalidArgument);
}

Result<std::shared_ptr<CommandBar>> ImpressApplication::addCommandBar() {
    return Result<std::shared_ptr<CommandBar>>::success(bars_.addBar());
}

Result<ScreenInfo> ImpressApplication::screen() {
    // The screen Impress puts the show on (a laptop panel and a projector are
    // two screens): the running show's presentation decides, found once per
    // show; outside a show the office's display setting.
    if (show_ && !show_->ended && show_->controller.is()) {
        // The monitor is looked up once per show and then kept.
        if (show_->monitor) return Result<ScreenInfo>::success(*show_->monitor);
        uno::Reference<css::beans::XPropertySet> settings(show_->presentation, uno::UNO_QUERY);
        if (auto monitor = showScreen(context_, settings)) {
            show_->monitor = monitor;
            return Result<ScreenInfo>::success(*monitor);
        }
    }
    // Outside a show, or when the show's monitor cannot be found, the office's display setting is
    // used, and failing that the toolkit's work area, which fills in only width and height.
    if (auto info = showScreen(context_, nullptr)) return Result<ScreenInfo>::success(*info);
    return call<ScreenInfo>([&] {
        auto toolkit = css::awt::Toolkit::create(context_);
        const css::awt::Rectangle area = toolkit->getWorkArea();
        ScreenInfo info;
        info.width = area.Width;
        info.height = area.Height;
        return info;
    });
}

int32_t ImpressApplication::showRestBeforeExportMs() {
    return kShowRestBeforeExportMs;
}

// OnPrepareUnload and OnUnload both close a document; the check against closed_ makes the later of
// the two return early, so the sink hears of each close once.
void ImpressApplication::documentEvent(const std::string& name, const Model& document) {
    // A closing document may be gone by now; it was a presentation when it said so.
    bool wasClosing = false;
    {
        std::lock_guard lock(closingMutex_);
        wasClosing = contains(closing_, document);
    }
    if (!wasClosing && !isPresentation(document)) return;
    auto presentation = makePresentation(context_, document, weak_from_this());
    if (name == "OnNew") {
        if (sink_) sink_->newPresentation(presentation);
    } else if (name == "OnLoad") {
        if (sink_) sink_->presentationOpen(presentation);
    } else if (name == "OnUnload" || name == "OnPrepareUnload") {
        if (contains(closed_, document)) return;
        if (sink_) sink_->presentationClose(presentation);
        // Closed documents are then left out of presentationCount and activePresentation until
        // tick forgets them.
        closed_.push_back(document);
        std::lock_guard lock(closingMutex_);
        std::erase_if(closing_, [&](const auto& d) { return sameObject(d, document); });
    }
}

// Only presentations are recorded, and a document already closing is not added twice.
void ImpressApplication::closing(const Model& document) {
    if (!isPresentation(document)) return;
    std::lock_guard lock(closingMutex_);
    if (!contains(closing_, document)) closing_.push_back(document);
}

void ImpressApplication::showRequested(const Model& document) {
    // A show that is still running ends first, so the sink sees its end before the new show
    // begins.
    if (show_ && !show_->ended) fireShowEnd();
    show_ = std::make_shared<Show>();
    show_->document = document;
    show_->presentation = presentationOf(document);
    // The new show waits for its controller until ten seconds from now.
    show_->deadline = std::chrono::steady_clock::now() + kShowAppearTimeout;
}

void ImpressApplication::tick() {
    // Forget closed documents Impress has let go of.
    if (!closed_.empty()) {
        // A document whose model no longer answers is dropped, so closed_ holds only models that
        // are still alive.
        std::erase_if(closed_, [](const uno::Reference<uno::XInterface>& d) {
            Model model(d, uno::UNO_QUERY);
            try {
                checkAlive(model);
                return false;
            } catch (const uno::Exception&) {
                return true;
            }
        });
    }
    if (!show_ || show_->ended) return;
    try {
        // Until a controller is running, each tick checks for it; past the deadline the show is
        // dropped without any event, since no begin was ever announced.
        if (!show_->controller.is()) {
            auto controller = show_->presentation->getController();
            if (controller.is() && controller->isRunning()) {
                startTracking(show_->document);
            } else if (std::chrono::steady_clock::now() > show_->deadline) {
                show_.reset();
            }
            return;
        }
    } catch (const uno::Exception&) {
        // A UNO error while polling, such as a disposed presentation, ends the show.
        fireShowEnd();
        return;
    }
    noticeShowEnd();
}

// Returns true only when this call ended the show; a UNO error while checking counts as the show
// having stopped.
bool ImpressApplication::noticeShowEnd() {
    if (!show_ || show_->ended || !show_->controller.is()) return false;
    try {
        if (show_->presentation->isRunning() && show_->controller->isRunning()) return false;
    } catch (const uno::Exception&) {
    }
    fireShowEnd();
    return true;
}

void ImpressApplication::startTracking(const Model&) {
    auto show = show_;
    show->controller = show->presentation->getController();
    std::weak_ptr<Show> weakShow = show;
    std::weak_ptr<ImpressApplication> weakApp = weak_from_this();
    auto context = context_;
    // The callback holds only weak pointers, so an event posted after the show or the application
    // is gone does nothing, and one from a show that has since been replaced is dropped by the
    // check app->show_ != s.
    show->listener = new ShowListener(postEntry_, [weakShow, weakApp, context](ShowEvent event) {
        auto s = weakShow.lock();
        auto app = weakApp.lock();
        if (!s || !app || s->ended || app->show_ != s || !app->sink_) return;
        auto window = std::make_shared<WindowObject>(context, s, weakApp);
        if (event == ShowEvent::Build) {
            app->sink_->slideShowNextBuild(window);
            return;
        }
        sal_Int32 index = -1;
        try {
            index = s->controller->getCurrentSlideIndex();
        } catch (const uno::Exception&) {
        }
        // The first slide was announced when tracking began.
        const bool repeatOfFirst = !s->sawTransition && index == s->firstIndex;
        s->sawTransition = true;
        if (repeatOfFirst) return;
        app->sink_->slideShowNextSlide(window);
    });
    show->controller->addSlideShowListener(show->listener);
    // The index is read after the listener is attached.
    show->firstIndex = show->controller->getCurrentSlideIndex();
    if (!sink_) return;
    auto window = std::make_shared<WindowObject>(context_, show, weak_from_this());
    sink_->slideShowBegin(window);
    // The sink's slideShowBegin may end or replace the show, so the first slide is announced only
    // if this show is still current and running.
    if (show_ == show && !show->ended) sink_->slideShowNextSlide(window);
}

void ImpressApplication::fireShowEnd() {
    auto show = show_;
    if (!show || show->ended) return;
    // ended is set before the sink is called, so a call that re-enters returns at the check above.
    show->ended = true;
    if (show->controller.is() && show->listener.is()) {
        try {
            show->controller->removeSlideShowListener(show->listener);
        } catch (const uno::Exception&) {
        }
    }
    // The end is announced only for a show that had a controller, which is when its begin was
    // announced.
    if (sink_ && show->controller.is())
        sink_->slideShowEnd(makePresentation(context_, show->document, weak_from_this()));
}

}  // namespace lanterra::vistrel::impress

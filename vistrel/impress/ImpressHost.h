// Impress as the add-in's host program: the application, its presentations
// (the Impress documents open on the desktop), their slide show settings and
// the running show's window, over UNO. Every member runs on Impress's main
// thread; a document that went away answers ObjectGone.
#pragma once

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vistrel/HostPort.h"
#include "vistrel/impress/CommandBars.h"

namespace lanterra::vistrel::impress {

using Model = css::uno::Reference<css::frame::XModel>;

bool isPresentation(const css::uno::Reference<css::uno::XInterface>& document);

class ImpressApplication;

// What the slide show tracking needs from the application, so a show the
// add-in starts is told to it.
class ShowStarter {
  public:
    virtual ~ShowStarter() = default;
    virtual void showRequested(const Model& document) = 0;
};

std::shared_ptr<Presentation> makePresentation(css::uno::Reference<css::uno::XComponentContext>,
                                               Model document, std::weak_ptr<ShowStarter> starter);

class ImpressApplication : public Application,
                           public ShowStarter,
                           public std::enable_shared_from_this<ImpressApplication> {
  public:
    // Posts a call into the add-in from a listener of Impress to the main
    // thread, where it enters the add-in the way the extension does.
    using EntryPoster = std::function<void(std::function<void()>)>;

    // postEntry: nullptr posts the call as it stands.
    explicit ImpressApplication(css::uno::Reference<css::uno::XComponentContext> context,
                                EntryPoster postEntry = nullptr);
    ~ImpressApplication() override;

    void setEventSink(HostEvents* sink) override;
    Result<int32_t> presentationCount() override;
    Result<std::shared_ptr<Presentation>> activePresentation() override;
    Result<std::shared_ptr<CommandBar>> commandBar(std::string_view name) override;
    Result<int32_t> commandBarCount() override;
    Result<std::shared_ptr<CommandBar>> commandBarAt(int32_t index) override;
    Result<std::shared_ptr<CommandBar>> addCommandBar() override;
    Result<ScreenInfo> screen() override;
    int32_t showRestBeforeExportMs() override;

    CommandBarStore& bars() { return bars_; }

    // Document events (from the global event broadcaster), on the main thread.
    void documentEvent(const std::string& name, const Model& document);
    // The document is about to go: it still counts until the add-in has been
    // told. Any thread (the broadcaster's caller).
    void closing(const Model& document);

    // The show the add-in started: tracked until it ends. Called by the
    // main-thread tick.
    void showRequested(const Model& document) override;
    void tick();
    // Tells the add-in of a show Impress has ended since the last tick: a
    // command given after the show's end must find the add-in past it (its
    // end closes the Settings window, which that command may open). True
    // when it told one.
    bool noticeShowEnd();

    struct Show;

  private:
    void startTracking(const Model& document);
    void fireShowEnd();

    css::uno::Reference<css::uno::XComponentContext> context_;
    CommandBarStore bars_;
    EntryPoster postEntry_;
    HostEvents* sink_ = nullptr;
    std::mutex closingMutex_;
    std::vector<css::uno::Reference<css::uno::XInterface>> closing_;
    std::vector<css::uno::Reference<css::uno::XInterface>> closed_;
    std::shared_ptr<Show> show_;
};

}  // namespace lanterra::vistrel::impress

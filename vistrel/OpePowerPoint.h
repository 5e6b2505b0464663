// The add-in's receiver of the program's events: command states when
// presentations come and go, and the slide transfer (SlideShowTransfer.h)
// while a show started by "Run Slide Show" runs.
#pragma once

#include <memory>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel {

struct AddInState;

class OpePowerPoint : public HostEvents {
  public:
    explicit OpePowerPoint(AddInState& state) : state_(state) {}
    // The program never calls a receiver that is gone.
    ~OpePowerPoint() override { setApplication(nullptr); }
    OpePowerPoint(const OpePowerPoint&) = delete;
    OpePowerPoint& operator=(const OpePowerPoint&) = delete;

    // Hooks the receiver to app's events (nullptr unhooks).
    void setApplication(std::shared_ptr<Application> app);
    const std::shared_ptr<Application>& pptApp() const { return pptApp_; }

    void newPresentation(const std::shared_ptr<Presentation>& presentation) override;
    void presentationOpen(const std::shared_ptr<Presentation>& presentation) override;
    void presentationClose(const std::shared_ptr<Presentation>& presentation) override;
    void slideShowBegin(const std::shared_ptr<SlideShowWindow>& window) override;
    void slideShowNextSlide(const std::shared_ptr<SlideShowWindow>& window) override;
    void slideShowNextBuild(const std::shared_ptr<SlideShowWindow>& window) override;
    void slideShowEnd(const std::shared_ptr<Presentation>& presentation) override;

  private:
    // Takes slide number, count and names of the shown slide; false when the
    // window cannot tell them.
    bool readSlide(SlideShowWindow& window, bool withCount);
    AddInState& state_;
    std::shared_ptr<Application> pptApp_;
};

}  // namespace lanterra::vistrel

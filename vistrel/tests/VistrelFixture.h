// The add-in connected to the scripted presentation program in a sandbox,
// with a simulated projector on loopback; state() is the connected add-in's.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/Image.h"
#include "office/testing/SyntheticSlide.h"
#include "pjsim/Simulator.h"
#include "vistrel/AddInDesigner1.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/ConnectSelect.h"
#include "vistrel/SearchLibrary.h"
#include "vistrel/SlideExec.h"
#include "vistrel/testing/ScriptedHost.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel::testing {

inline void resetCoreState() {
    SetSeekwireForTest(nullptr);
    ResetSeekwire();
}

class VistrelTest : public AddinSandbox {
  protected:
    void SetUp() override {
        AddinSandbox::SetUp();
        resetCoreState();
        host_ = std::make_unique<ScriptedHost>();
        addIn_ = std::make_unique<AddInDesigner1>(host_->processStarter());
    }
    void TearDown() override {
        if (host_->connected()) host_->disconnect(kRemoveHostShutdown);
        addIn_.reset();
        host_.reset();
        sim_.stop();
        resetCoreState();
        AddinSandbox::TearDown();
    }

    void connect() { host_->connect(*addIn_); }

    // The connected add-in's state; a test that is not connected works on a
    // state of its own.
    AddInState& state() override {
        if (AddInState* connected = addIn_ ? addIn_->state() : nullptr) return *connected;
        return AddinSandbox::state();
    }

    // The simulator as the selected LAN projector, as if the user had chosen it.
    void selectSimulator() { selectSimulator(state()); }
    void selectSimulator(AddInState& state) {
        if (simPort_ == 0) simPort_ = sim_.startTcp();
        ASSERT_GT(simPort_, 0);
        DeviceSetting& d = state.settings.device;
        d.SelectDevice = NETSETRA_LAN;
        d.LanType = 0;
        std::snprintf(d.LanAddress, sizeof d.LanAddress, "127.0.0.1");
        d.LanPortNo = static_cast<uint32_t>(simPort_);
        state.select.connectionSelected = 1;
    }

    // Presses "Run Slide Show" on a freshly opened presentation.
    void openAndRun(int32_t slides, double width = 720, double height = 540, bool saved = true) {
        PresentationSetup setup;
        setup.slides = slides;
        setup.width = width;
        setup.height = height;
        setup.saved = saved;
        host_->open(setup);
        ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    }

    // Lets timers run until done() holds (at most a few seconds of pumping).
    static bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000; ++i) {
            if (done()) return true;
            lanterra::ui::ui().pumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The names of the files the projector received, in order, with the show
    // flag of each ("PVtalk(2-5-0).bmp shown").
    std::vector<std::string> received() {
        std::vector<std::string> out;
        for (const auto& f : sim_.viewerFiles()) {
            std::string name = f.name;
            auto cut = name.find_last_of('\\');
            if (cut != std::string::npos) name.erase(0, cut + 1);
            out.push_back(name + (f.shown ? " shown" : " ahead"));
        }
        return out;
    }

    // The slide whose picture the projector received as file i.
    int32_t slideShownIn(size_t i) {
        auto files = sim_.viewerFiles();
        if (i >= files.size()) return 0;
        lanterra::imaging::Image image;
        const auto& bytes = files[i].bytes;
        if (image.LoadMemory(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != 0)
            return 0;
        lanterra::office::BgrImage bgr{image.Width(), image.Height(), {}};
        for (int y = 0; y < image.Height(); ++y) {
            const uint8_t* row = image.Pixels() + static_cast<size_t>(y) * image.Stride();
            bgr.pixels.insert(bgr.pixels.end(), row, row + static_cast<size_t>(image.Width()) * 3);
        }
        // JPEG moves colours a little: a looser tolerance than for BMP.
        return lanterra::office::testing::identifySlide(bgr, 4, 4, 16);
    }

    std::vector<lanterra::ui::Event> boxes() const {
        std::vector<lanterra::ui::Event> out;
        for (auto& e : logged())
            if (e.kind == "messagebox") out.push_back(e);
        return out;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (auto& e : boxes()) out.push_back(e.text);
        return out;
    }

    std::filesystem::path hostWorkFolder() const { return rootPath() / "temp" / "Vistrel"; }
    size_t workFiles() const {
        std::error_code ec;
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(hostWorkFolder(), ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    }

    std::unique_ptr<ScriptedHost> host_;
    std::unique_ptr<AddInDesigner1> addIn_;
    lanterra::pjsim::Simulator sim_;
    int simPort_ = 0;
};

}  // namespace lanterra::vistrel::testing

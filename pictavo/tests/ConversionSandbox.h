// The converter sandbox with a scripted presentation program registered, a
// presentation file on drive E: and helpers to read back the saved images.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "office/OfficeFactory.h"
#include "office/testing/ScriptedOffice.h"
#include "office/testing/SyntheticSlide.h"
#include "pictavo/PptConvert.h"
#include "pictavo/tests/ConverterSandbox.h"

namespace lanterra::pictavo::testing {

class ConversionSandbox : public ConverterSandbox {
  protected:
    void SetUp() override {
        ConverterSandbox::SetUp();
        std::filesystem::create_directories(root_ / "drives" / "e");
        put(root_ / "drives" / "e" / "deck.pptx", "presentation bytes");
        office_ = std::make_shared<lanterra::office::testing::ScriptedOffice>();
        ASSERT_EQ(office_->install(), lanterra::office::Status::Ok);
        lanterra::office::setClipboard(nullptr);
    }
    void TearDown() override {
        office_->uninstall();
        ConverterSandbox::TearDown();
    }

    lanterra::office::testing::Script& script() { return office_->script(); }

    static std::string presentation() { return "E:\\DECK.PPTX"; }
    std::string outputPath() const { return RunFolder() + "~PVT0000.PIC"; }

    // Pauses asked for by the link, instead of sleeping.
    PptLink::Sleep recordSleeps() {
        return [this](std::chrono::milliseconds ms) { sleeps_.push_back(ms.count()); };
    }

    // Names in a folder (host path) that match a prefix, sorted.
    static std::vector<std::string> namesIn(const std::filesystem::path& folder,
                                            const std::string& prefix = "") {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> temporaryFiles() const { return namesIn(root_ / "temp"); }
    std::vector<std::string> savedImages() const { return namesIn(runFolder(), "~PVT"); }

    // The slide number a picture shows (its background colour), 0 for none.
    static int slideShown(const lanterra::imaging::Image& picture) {
        lanterra::office::BgrImage bgr;
        bgr.width = picture.Width();
        bgr.height = picture.Height();
        bgr.pixels.resize(static_cast<size_t>(bgr.width) * bgr.height * 3);
        for (int y = 0; y < bgr.height; ++y)
            std::copy_n(picture.Pixels() + y * picture.Stride(), bgr.width * 3,
                        bgr.pixels.data() + static_cast<size_t>(y) * bgr.width * 3);
        return lanterra::office::testing::identifySlide(bgr);
    }
    // The slide shown by a saved image file (Windows or host path).
    static int slideInFile(const std::filesystem::path& host) {
        lanterra::imaging::Image picture;
        if (picture.Load(host) != 0) return -1;
        picture.ConvertTo24();
        return slideShown(picture);
    }
    static lanterra::imaging::Image loadHost(const std::filesystem::path& host) {
        lanterra::imaging::Image picture;
        picture.Load(host);
        return picture;
    }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& e : log())
            if (e.kind == "messagebox") texts.push_back(e.text);
        return texts;
    }

    std::shared_ptr<lanterra::office::testing::ScriptedOffice> office_;
    std::vector<long> sleeps_;
};

}  // namespace lanterra::pictavo::testing

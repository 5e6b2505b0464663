// A converter sandbox with a card as drive E:, a second drive F: and the kit
// folder beside the program, for the index tests.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictavo/IndexBase.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmIndexOwrite.h"
#include "pictavo/tests/ConverterSandbox.h"

namespace lanterra::pictavo::testing {

class IndexSandbox : public ConverterSandbox {
  protected:
    void SetUp() override {
        ConverterSandbox::SetUp();
        std::filesystem::create_directories(card());
        std::filesystem::create_directories(root_ / "drives" / "f");
        const std::filesystem::path kit =
            std::filesystem::path(LANTERRA_SOURCE_DIR) / "pictavo" / "Panoset";
        // Without the kit every table page and multi file fails, for no fault of the code.
        ASSERT_TRUE(std::filesystem::exists(kit)) << kit;
        std::filesystem::copy(kit, root_ / "program" / "Panoset",
                              std::filesystem::copy_options::recursive);
        ResetIndexItems();
        ResetOverwriteState();
        progressWindow().Unload();
    }
    void TearDown() override {
        // Read-only leftovers must not stop the clean-up of a non-root run.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink()) ::chmod(it->path().c_str(), 0755);
        ConverterSandbox::TearDown();
    }

    std::filesystem::path card() const { return root_ / "drives" / "e"; }
    std::filesystem::path otherDrive() const { return root_ / "drives" / "f"; }

    static void makeReadOnly(const std::filesystem::path& file) { ::chmod(file.c_str(), 0444); }

    // Every regular file under a folder, relative, sorted.
    static std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            files.push_back(std::filesystem::relative(entry.path(), folder).generic_string() +
                            (entry.is_directory() ? "/" : ""));
        std::sort(files.begin(), files.end());
        return files;
    }

    // Events of one kind (and dialog name, when given) from the headless log.
    std::vector<lanterra::ui::Event> events(const std::string& kind,
                                            const std::string& dialog = {}) const {
        std::vector<lanterra::ui::Event> out;
        for (const auto& e : log()) {
            if (e.kind != kind) continue;
            if (!dialog.empty()) {
                bool match = false;
                for (const auto& [k, v] : e.extra) match = match || (k == "dialog" && v == dialog);
                if (!match) continue;
            }
            out.push_back(e);
        }
        return out;
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& e : events("messagebox")) texts.push_back(e.text);
        return texts;
    }
};

}  // namespace lanterra::pictavo::testing

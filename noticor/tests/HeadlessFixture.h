// A fresh headless UI per test: its log and its scripted answers live in a
// temporary folder, and the log is read back as JSON objects.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ui/Ui.h"

namespace lanterra::pjdisp::testing {

class HeadlessFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/noticor-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("LANTERRA_UI_LOG", (dir_ / "ui.log").c_str(), 1);
        ::setenv("LANTERRA_UI_ANSWERS", (dir_ / "answers.txt").c_str(), 1);
        previous_ = ui::setUi(ui::makeHeadlessUi());
    }
    void TearDown() override {
        ui::setUi(previous_);
        ::unsetenv("LANTERRA_UI_LOG");
        ::unsetenv("LANTERRA_UI_ANSWERS");
        std::filesystem::remove_all(dir_);
    }

    void script(const std::vector<std::string>& answers) {
        std::ofstream out(dir_ / "answers.txt", std::ios::trunc);
        for (const auto& a : answers) out << a << "\n";
    }

    std::vector<nlohmann::json> log() const {
        std::vector<nlohmann::json> records;
        std::ifstream in(dir_ / "ui.log");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) records.push_back(nlohmann::json::parse(line));
        return records;
    }

    // Value of an extra field of a record ("" when absent).
    static std::string extra(const nlohmann::json& record, const char* name) {
        if (record.contains(name) && record[name].is_string()) return record[name];
        if (record.contains("extra") && record["extra"].contains(name))
            return record["extra"][name];
        return {};
    }

    std::filesystem::path dir_;
    std::shared_ptr<ui::Ui> previous_;
};

}  // namespace lanterra::pjdisp::testing

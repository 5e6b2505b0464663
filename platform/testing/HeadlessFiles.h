// The two files of the headless UI as tests use them: the answers a test
// scripts, and the records of what was shown, one JSON object a line.
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lanterra::sandbox {

// Writes the answers, one button caption a line, over what file held.
inline void writeAnswers(const std::filesystem::path& file,
                         const std::vector<std::string>& answers) {
    std::ofstream out(file, std::ios::trunc);
    for (const auto& a : answers) out << a << "\n";
}

// The records of a headless log; none for a log not written yet.
inline std::vector<nlohmann::json> readJsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> records;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) records.push_back(nlohmann::json::parse(line));
    return records;
}

}  // namespace lanterra::sandbox

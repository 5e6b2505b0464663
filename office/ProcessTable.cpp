/*
 * Reads the state, parent and group of processes from /proc stat files, and lists every process
 * whose group matches.
 */
#include "office/ProcessTable.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace lanterra::office {

std::optional<ProcessStat> readProcessStat(const std::filesystem::path& statFile) {
    std::ifstream in(statFile);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The command name in parentheses may hold anything, spaces and ')' too.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // For 42 (a) b) S 1 42 ... the rest is S 1 42 ..., giving state S, parent 1 and group 42.
    std::istringstream rest(line.substr(close + 1));
    ProcessStat stat;
    if (!(rest >> stat.state >> stat.parent >> stat.group)) return std::nullopt;
    return stat;
}

std::vector<std::pair<std::filesystem::path, ProcessStat>> processesOfGroup(pid_t group) {
    std::vector<std::pair<std::filesystem::path, ProcessStat>> members;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry("/proc", ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        // Only numeric entries are processes; one that exits before its stat is read is skipped.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const auto stat = readProcessStat(entry->path() / "stat");
        if (stat && stat->group == group) members.emplace_back(entry->path(), *stat);
    }
    return members;
}

}  // namespace lanterra::office

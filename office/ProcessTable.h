// What the system's process table says of a process or a thread, read from
// /proc: enough to tell whether a group of processes still runs or has
// stopped.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace lanterra::office {

struct ProcessStat {
    char state = 0;  // R, S, D, T (stopped), t (traced), Z (zombie), X (dead), ...
    long parent = 0;
    long group = 0;
};

// The stat file of a process (/proc/<pid>/stat) or of one of its threads
// (/proc/<pid>/task/<tid>/stat); nothing once it is gone.
std::optional<ProcessStat> readProcessStat(const std::filesystem::path& statFile);

// The processes of a process group, each with its /proc folder.
std::vector<std::pair<std::filesystem::path, ProcessStat>> processesOfGroup(pid_t group);

}  // namespace lanterra::office

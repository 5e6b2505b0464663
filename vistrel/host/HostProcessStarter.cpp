/*
 * Starts a program with posix_spawn after resolving its name through the platform file system, and
 * records how the most recently started program ended. A detached thread waits on each child and
 * writes its end into a shared record guarded by a mutex. A start counter makes sure that only the
 * newest program's end is kept.
 */
#include "vistrel/host/HostProcessStarter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fs/FileSystem.h"

extern char** environ;

namespace lanterra::vistrel {

namespace {

namespace stdfs = std::filesystem;

std::optional<stdfs::path> hostProgram(std::string_view program) {
    auto& fs = lanterra::fs::fileSystem();
    // The name is tried as given first, then without a case-insensitive ".exe" suffix:
    // "Viewer.EXE" falls back to "Viewer".
    if (fs.fileExists(program)) return fs.toHost(program);
    std::string name(program);
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext == ".exe") {
            name.resize(name.size() - 4);
            if (fs.fileExists(name)) return fs.toHost(name);
        }
    }
    return std::nullopt;
}

class HostProcessStarter : public ProcessStarter {
  public:
    std::optional<ProgramEnd> lastEnd() override {
        std::lock_guard lock(last_->mutex);
        // Empty while the latest program still runs, when its wait failed, or when nothing has
        // been started.
        return last_->end;
    }

    bool start(std::string_view program, const std::vector<std::string>& arguments) override {
        auto path = hostProgram(program);
        if (!path) return false;
        std::string file = path->string();
        std::vector<char*> argv;
        argv.push_back(file.data());
        // posix_spawn takes non-const char*, so the arguments are copied into strings this call
        // owns; argv[0] is the resolved host path.
        std::vector<std::string> args = arguments;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // The child inherits this process's environment; on a spawn failure no end is recorded and
        // the previous one is kept.
        if (::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        uint64_t started = 0;
        {
            std::lock_guard lock(last_->mutex);
            started = ++last_->started;
            // Clearing the end here means lastEnd reports nothing until this program has exited.
            last_->end.reset();
        }
        // The thread holds its own reference to the record, so it can finish after the starter is
        // destroyed.
        std::thread([pid, started, last = last_] {
            int status = 0;
            // waitpid is retried when interrupted by a signal; any other error leaves no end
            // recorded.
            while (::waitpid(pid, &status, 0) < 0)
                if (errno != EINTR) return;
            ProgramEnd end;
            if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
            if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
            std::lock_guard lock(last->mutex);
            // A program that ends after a newer one was started does not overwrite the newer
            // program's record.
            if (last->started == started) last->end = end;
        }).detach();
        return true;
    }

  private:
    // Shared with the thread that waits for the program.
    struct LastProgram {
        std::mutex mutex;
        uint64_t started = 0;  // programs started so far
        std::optional<ProgramEnd> end;
    };
    const std::shared_ptr<LastProgram> last_ = std::make_shared<LastProgram>();
};

}  // namespace

std::shared_ptr<ProcessStarter> MakeHostProcessStarter() {
    return std::make_shared<HostProcessStarter>();
}

}  // namespace lanterra::vistrel

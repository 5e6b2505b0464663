#include "vistrel/host/HostProcessStarter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/fs/FileSystem.h"

extern char** environ;

namespace lanterra::vistrel {

namespace {

namespace stdfs = std::filesystem;

std::optional<stdfs::path> hostProgram(std::string_view program) {
    auto& fs = lanterra::fs::fileSystem();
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
    bool start(std::string_view program, const std::vector<std::string>& arguments) override {
        auto path = hostProgram(program);
        if (!path) return false;
        std::string file = path->string();
        std::vector<char*> argv;
        argv.push_back(file.data());
        std::vector<std::string> args = arguments;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        std::thread([pid] {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }).detach();
        return true;
    }
};

}  // namespace

std::shared_ptr<ProcessStarter> MakeHostProcessStarter() {
    return std::make_shared<HostProcessStarter>();
}

}  // namespace lanterra::vistrel

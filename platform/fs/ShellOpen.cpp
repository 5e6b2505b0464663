#include "platform/fs/ShellOpen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs/PathMap.h"

extern char** environ;

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

constexpr int kShellOk = 42;
constexpr int kFileNotFound = 2;
constexpr int kNoAssociation = kShellNoAssociation;

stdfs::path envPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? stdfs::path(v) : stdfs::path();
}

stdfs::path homeFolder() {
    return envPath("HOME");
}

// The line XDG_DOCUMENTS_DIR="$HOME/Documents" of user-dirs.dirs, which names
// the folder in the user's language.
stdfs::path documentsFromUserDirs() {
    stdfs::path config = envPath("XDG_CONFIG_HOME");
    if (config.empty()) config = homeFolder() / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (auto quote = value.find('"'); quote != std::string::npos) value.resize(quote);
        if (value.rfind("$HOME", 0) == 0)
            return homeFolder() / stdfs::path(value.substr(5)).relative_path();
        if (!value.empty() && value[0] == '/') return value;
    }
    return {};
}

stdfs::path hostShellFolder(ShellFolder folder) {
    std::error_code ec;
    if (auto root = sandboxRoot()) {
        stdfs::path p = *root / (folder == ShellFolder::Documents ? "documents" : "appdata");
        stdfs::create_directories(p, ec);
        return p;
    }
    if (folder == ShellFolder::Documents) {
        stdfs::path p = envPath("XDG_DOCUMENTS_DIR");
        if (p.empty()) p = documentsFromUserDirs();
        if (p.empty() && !homeFolder().empty()) p = homeFolder() / "Documents";
        return p;
    }
    stdfs::path p = envPath("XDG_DATA_HOME");
    if (p.empty() && !homeFolder().empty()) p = homeFolder() / ".local" / "share";
    if (!p.empty()) stdfs::create_directories(p, ec);
    return p;
}

// An opener that finds nothing to open the file with says so on its standard
// error and ends at once ("Couldn't find a suitable web browser!"); one that
// found a program hands the file over, or runs it, and ends well or goes on.
constexpr auto kOpenerVerdict = std::chrono::milliseconds(1500);
constexpr auto kOpenerPoll = std::chrono::milliseconds(10);

// Starts the program and waits a moment for its verdict: false when it could
// not be started or ended in failure meanwhile.
bool startDetached(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return true;  // reaped elsewhere: it did start
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kOpenerPoll);
    }
    // The viewer may run for long; reap it in the background so no zombie stays.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// What a short helper prints on standard output, its last line break cut.
std::string outputOf(std::vector<std::string> words) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    ::close(pipeFds[0]);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// xdg-open hands a file without a program to something that fails later,
// out of sight, so ask first whether the desktop has one for its type.
bool desktopHasProgramFor(const std::string& hostPath) {
    if (!programFound("xdg-mime")) return true;  // xdg-open alone: it is all there is
    const std::string type = outputOf({"xdg-mime", "query", "filetype", hostPath});
    return !type.empty() && !outputOf({"xdg-mime", "query", "default", type}).empty();
}

bool isHtml(const std::string& hostPath) {
    std::string extension = stdfs::path(hostPath).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".html" || extension == ".htm";
}

// $BROWSER may list several programs, separated by colons.
std::string browserProgram() {
    if (const char* browser = std::getenv("BROWSER"); browser && *browser) {
        const std::string first = std::string(browser).substr(0, std::string(browser).find(':'));
        if (!first.empty() && programFound(first)) return first;
    }
    for (const char* program : {"sensible-browser", "x-www-browser"})
        if (programFound(program)) return program;
    return {};
}

}  // namespace

stdfs::path programPath(std::string_view program) {
    const auto executableFile = [](const stdfs::path& file) {
        std::error_code ec;
        return stdfs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
    };
    if (program.empty()) return {};
    if (program.find('/') != std::string_view::npos) {
        const stdfs::path file(program);
        return executableFile(file) ? file : stdfs::path();
    }
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string_view::npos) end = folders.size();
        const std::string_view folder = folders.substr(start, end - start);
        if (!folder.empty() && executableFile(stdfs::path(folder) / program))
            return stdfs::path(folder) / program;
        start = end + 1;
    }
    return {};
}

bool programFound(std::string_view program) {
    return !programPath(program).empty();
}

std::string shellFolderPath(ShellFolder folder) {
    const stdfs::path host = hostShellFolder(folder);
    if (host.empty()) return {};
    std::string windows = hostToWindows(host.lexically_normal());
    while (windows.size() > 3 && windows.back() == '\\') windows.pop_back();
    return windows;
}

int openWithShell(std::string_view windowsPath) {
    auto host = windowsToHost(windowsPath);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0) return kFileNotFound;
    std::string target = host->native();

    // The openers in turn, until one takes the file.
    std::vector<std::string> openers;
    if (const char* custom = std::getenv("LANTERRA_OPENER"); custom && *custom) {
        openers.push_back(custom);
    } else {
        if (programFound("xdg-open") && desktopHasProgramFor(target)) openers.push_back("xdg-open");
        if (isHtml(target))
            if (std::string browser = browserProgram(); !browser.empty())
                openers.push_back(std::move(browser));
    }
    for (const auto& opener : openers)
        if (startDetached({opener, target})) return kShellOk;
    return kNoAssociation;
}

}  // namespace lanterra::fs

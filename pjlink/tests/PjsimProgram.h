// The pjsim program as a user starts it, answering PJLink on a free loopback
// port read from its first lines; stopped when the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lanterra::pjlink::testing {

// Starts pjsim as a child process with its standard output piped back. port() stays -1 if the
// pipe, fork or exec fails, or if pjsim never prints its TCP line.
class PjsimProgram {
  public:
    explicit PjsimProgram(std::vector<std::string> options) {
        int out[2];
        if (::pipe(out) != 0) return;
        // Port 0 in the listen address lets pjsim pick a free port, which it prints.
        std::vector<std::string> words{"pjsim", "--pjlink", "127.0.0.1:0"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        // The argv pointers point into words, which lives until execv in the child.
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::string program = std::string(LANTERRA_BINARY_DIR) + "/bin/pjsim";
        pid_ = ::fork();
        // In the child, standard output goes to the pipe; _exit(127) runs only when execv fails.
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = ::fdopen(out[0], "r");
        char line[256];
        // Blocks until pjsim prints "ready" or its output closes, taking the port from the "pjlink
        // tcp" line on the way. Later output stays unread in the pipe.
        while (output_ != nullptr && std::fgets(line, sizeof line, output_) != nullptr) {
            int port = 0;
            if (std::sscanf(line, "pjlink tcp 127.0.0.1:%d", &port) == 1) port_ = port;
            if (std::string(line) == "ready\n") break;
        }
    }
    // SIGTERM and then waitpid reap the child before its pipe is closed.
    ~PjsimProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ != nullptr) std::fclose(output_);
    }
    PjsimProgram(const PjsimProgram&) = delete;
    PjsimProgram& operator=(const PjsimProgram&) = delete;
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    int port_ = -1;
};

}  // namespace lanterra::pjlink::testing

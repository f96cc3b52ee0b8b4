// For the program tests: mnyexport run as a child process in a folder, with its standard input
// from a string and its two outputs read back apart.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fvd::test {

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs mnyexport in `cwd` with `input` on its standard input; stdoutPath, when given, receives
// its standard output instead (for /dev/full).
inline RunResult RunMnyExport(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                              const std::string& stdoutPath = "") {
    std::string program = std::string(FVD_BIN_DIR) + "/mnyexport";
    std::string in = cwd + "/.stdin", out = stdoutPath.empty() ? cwd + "/.stdout" : stdoutPath, err = cwd + "/.stderr";
    std::ofstream(in) << input;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copy(args);
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::stringstream o, e;
    if (stdoutPath.empty()) o << std::ifstream(out).rdbuf();   // /dev/full reads as endless zeros
    e << std::ifstream(err).rdbuf();
    r.out = o.str();
    r.err = e.str();
    for (const auto& f : {in, cwd + "/.stdout", err}) std::remove(f.c_str());
    return r;
}

}  // namespace fvd::test

/*
 * Starts a child process, drains its output through one pipe until end of file, then reaps it and
 * turns its wait status into the result. Reading comes before waiting, since a child that fills
 * the pipe would block and never exit.
 */
#include "common/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool run_program(const std::vector<std::string>& argv, std::string* output, std::string* why) {
    output->clear();
    int pipe_fds[2];
    // Close-on-exec drops the child's original pipe ends, while the copies made on 1 and 2 stay
    // open.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        *why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, the read loop would never see end of file.
    close(pipe_fds[1]);
    // posix_spawnp returns its error code, so errno isn't consulted.
    if (err != 0) {
        close(pipe_fds[0]);
        *why = "cannot run " + argv[0] + ": " + std::strerror(err);
        return false;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = read(pipe_fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output->append(buf, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *why = argv[0] + (WIFEXITED(status)
                          ? " failed with exit code " + std::to_string(WEXITSTATUS(status))
                          : std::string(" was stopped by a signal"));
    return false;
}

bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // The bound includes the size so that a trailing colon gives one last empty entry, which
    // stands for the current directory: "/bin:" is searched as "/bin", then ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

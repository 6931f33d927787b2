/*
 * Forks, runs the work in the child and passes its text to the parent through a pipe.
 */
#include "bench/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

std::string inChild(const std::function<std::string()>& work, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot create a pipe";
        return {};
    }
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string text = work();
        std::fflush(nullptr);
        const bool sent = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(sent ? 0 : 3);
    }
    // While the parent holds the write end, read would never report the end.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    // Drained before waitpid, since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        error = "the measuring process failed (status " + std::to_string(status) + ")";
        return {};
    }
    return text;
}

}  // namespace bench

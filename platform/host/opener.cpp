// The desktop's opener for ShellExecuteEx (see opener.h). It is started with
// fork and execvp and an argument vector: no shell ever sees the request, so
// no text in it can run a command. The opener runs as a grandchild that init
// adopts, so no child of ours is left a zombie.
#include "platform/host/opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

const char kOpener[] = "xdg-open";

}   // namespace

bool DesktopOpenDocument(const std::string& target) {
    // Everything the children use is prepared before fork: after it only
    // async-signal-safe calls run.
    char* argv[3] = {const_cast<char*>(kOpener), const_cast<char*>(target.c_str()), nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        setsid();
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            if (devnull > 2) close(devnull);
        }
        execvp(kOpener, argv);
        int error = errno;
        ssize_t written = write(report[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without a word when exec succeeded; a failed exec
    // writes its errno first.
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return got == 0;
}

#include "core/platform/SpawnOs.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

extern char **environ;

namespace Orvanel::Platform {

namespace {

// Waits for the child, resuming after signal interruptions.
int waitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void *reapChild(void *arg) {
    waitChild(static_cast<pid_t>(reinterpret_cast<intptr_t>(arg)));
    return nullptr;
}

// A child nobody waits for would stay a zombie until the program ends; a
// detached thread with a small stack collects it. Without such a thread the
// caller collects it itself rather than leaving it behind.
void reapLater(pid_t pid) {
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&attr, 64 * 1024);
        pthread_t thread;
        started = pthread_create(&thread, &attr, reapChild, reinterpret_cast<void *>(static_cast<intptr_t>(pid))) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) waitChild(pid);
}

}  // namespace

int spawnProcess(const char *const *argv, bool wait) {
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // Only the standard streams are handed on; the child starts with an
    // empty signal mask and default handlers for the signals this program
    // may have set aside.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    if (wait) return waitChild(pid);
    reapLater(pid);
    return 0;
}

}  // namespace Orvanel::Platform

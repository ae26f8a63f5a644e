#pragma once
// Starting a program as a child process, without a shell.
namespace Orvanel::Platform {

// Runs argv[0] (searched in PATH when it holds no '/') with the arguments of
// argv, which ends with a null entry. The child gets the caller's environment,
// current directory and standard streams, and no other open descriptor.
// -1 when it cannot be started; with wait, its exit code (128 + the signal
// number when a signal ended it); without, 0 at once. Every child is reaped:
// one not waited for is collected by a small detached thread.
int spawnProcess(const char *const *argv, bool wait);

}  // namespace Orvanel::Platform

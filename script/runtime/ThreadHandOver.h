#pragma once
// What a thread that runs script code keeps outside its own stacks while
// the interpreter lock passes to another thread: the current object of each
// user class (its part's storage installed as the class scope's). A thread
// that enters an object for a method call makes it current for everyone, so
// a thread letting the lock go saves the current objects it had, and puts
// them back when it holds the lock again. The saved state is the calling
// thread's own, for the Interpreter it runs.
namespace Orvanel {
namespace ThreadHandOver {

// Hooks the save and the restore into the interpreter lock (once).
void install();

}  // namespace ThreadHandOver
}  // namespace Orvanel

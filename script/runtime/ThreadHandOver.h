#pragma once
// What a thread that runs script code keeps outside its own stacks while
// the interpreter lock passes to another thread, saved when it lets the
// lock go and put back when it holds it again:
//
// - the current object of each user class: entering an object for a method
//   call installs its storage as the class scope's, for every thread;
// - the activations of the methods it is inside. A method's parameters and
//   locals live in its scope's one set of values, as a function's do, but
//   every thread may call the methods of a class, on its own objects or on
//   shared ones: a thread that lets the lock go parks the values of each
//   method it runs and leaves it not running, as a cooperative script
//   thread carries its locals, so that another thread enters the method
//   afresh. (A plain function stays running, and another thread's call of
//   it is refused: each job keeps to its own functions.)
//
// The saved state is the calling thread's own, for the Interpreter it runs.
namespace Orvanel {
namespace ThreadHandOver {

// Hooks the save and the restore into the interpreter lock (once).
void install();

}  // namespace ThreadHandOver
}  // namespace Orvanel

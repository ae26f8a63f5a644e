#pragma once
// The current object of every script class (the part whose storage its
// scope reads), as one thread's code left them. A thread that gives the
// Interpreter to another notes them and puts them back when it resumes; an
// error caught by a native entry puts back what the entry found, since the
// code it unwinds never left the objects it had entered.
#include "core/Vector.h"

namespace Orvanel {

class Interpreter;

class ClassCurrents {
public:
    // Notes every class's current object.
    void save(Interpreter *interpreter);
    // Makes the noted ones current again. A part gone by now (another thread
    // dropped it) gives its scope its own storage back, as leaving does:
    // nothing that runs from here on is inside it.
    void restore(Interpreter *interpreter) const;
    // No class has a current object: what an entry with nothing entered
    // below it finds.
    static void clear(Interpreter *interpreter);

private:
    struct Current {
        int object;
        int generation;
        int mostDerivedClass;
    };
    static void put(Interpreter *interpreter, int slot, const Current &current);
    Vector<Current> classes;  // by class slot
};

}  // namespace Orvanel

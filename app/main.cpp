// Process entry of the standalone interpreter: the allocator first, before
// anything allocates, then the program's run. Its result is the exit code,
// of which the shell sees the low 8 bits.
#include "core/Memory.h"
#include "script/runtime/Program.h"

int main(int argc, char **argv) {
    Orvanel::Memory::init();
    return Orvanel::runProgram(argc, argv);
}

// Program entry of the standalone interpreter.
#include <cstdio>

#include "core/Memory.h"

int main(int argc, char **argv) {
    Orvanel::Memory::init();
    (void)argc;
    (void)argv;
    std::fputs("orvanel: running scripts is not available in this build yet\n", stderr);
    return 1;
}

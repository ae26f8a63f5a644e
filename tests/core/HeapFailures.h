#pragma once
// Tests that ask the heap for impossible sizes include this: the address
// sanitizer would end the process on such a request instead of letting the
// allocator answer null, and the answer is what those tests check.
#ifdef __SANITIZE_ADDRESS__
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

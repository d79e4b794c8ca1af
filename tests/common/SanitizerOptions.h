#pragma once

// Defaults for the sanitizer runtimes of every test executable, so that a test run
// directly or through ctest reports the same way. Only third-party leaks are suppressed.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" QUORVANE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

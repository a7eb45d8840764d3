// The routine tests rely on ASan also catching stack use after return (coroutine frames and the
// stack meet in awaiters); make that the default even when ASAN_OPTIONS is not set.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}
#endif

// Sanitizer defaults of one fuzz program, compiled into each with its own allocation cap
// (TEV_FUZZ_MAX_ALLOC_MB): one allocation above the cap is a finding, also under libFuzzer. The
// environment's ASAN_OPTIONS and UBSAN_OPTIONS still override these.

#ifndef TEV_FUZZ_MAX_ALLOC_MB
#define TEV_FUZZ_MAX_ALLOC_MB 64
#endif

#define TEV_FUZZ_STR2(x) #x
#define TEV_FUZZ_STR(x) TEV_FUZZ_STR2(x)

extern "C" {

[[gnu::used, gnu::visibility("default")]] const char* __asan_default_options()
{
    return "max_allocation_size_mb=" TEV_FUZZ_STR(TEV_FUZZ_MAX_ALLOC_MB)
           ":allocator_may_return_null=0:strict_string_checks=1";
}

[[gnu::used, gnu::visibility("default")]] const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

} // extern "C"

// The out-of-memory tests ask for impossible sizes; under AddressSanitizer
// malloc must then return NULL as it does without it, instead of aborting.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

// What AddressSanitizer starts with in the test programs of a sanitizer build;
// ASAN_OPTIONS from the environment adds to it and overrides it.
//
// LeakSanitizer as Debian's GCC 12 ships it follows each thread's dynamic TLS
// blocks through a hook on __tls_get_addr. In a process that has loaded the
// office's UNO runtime it records a block that is none (seen: "DTLS 7 at
// 0x938-0x3000001a3a" for the main thread), and the leak check at exit crashes
// on it ("Tracer caught signal 11"), failing a test that passed. Without the
// hook the leak check runs and simply does not look into those blocks; the
// whole suite has no object that only they refer to.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

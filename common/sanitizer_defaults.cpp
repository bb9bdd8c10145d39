// Linked into every program of a build with the undefined-behaviour sanitizer. The dynamic-type
// check (vptr) is built recoverable there, so that a test can let one program carry on past it;
// by default it still stops the program like every other check.
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1";
}

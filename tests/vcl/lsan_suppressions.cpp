// Sanitizer builds: the leak checker skips what the desktop libraries under
// Qt keep until the process ends (font configuration and D-Bus caches made
// while Qt starts up); they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

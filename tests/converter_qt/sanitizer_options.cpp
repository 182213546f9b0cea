// Under LeakSanitizer: fontconfig keeps its process-wide configuration and
// caches until exit, and Qt's platform and font layers keep objects made once
// per process; neither is a leak of the windows under test.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

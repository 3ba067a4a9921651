#include <curl/curl.h>

// Creates a handle from inside a shared library (see CMakeLists.txt).
extern "C" __attribute__((visibility("default"))) CURL* support_shim_probe_easy_init() {
  return curl_easy_init();
}

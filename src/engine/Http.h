#pragma once
// Small helpers over libcurl shared by the engine's transfers.
#include <string>

namespace engine::Http {

// curl_global_init once per process, before any handle is made.
void GlobalInit();

// The text of a failed transfer: libcurl's own detail when it gave one, else its code's text.
// Name-resolution failures always contain "Could not resolve host" and TLS failures "SSL",
// because callers route on those marks.
std::string ErrorText(int curlCode, const char* errorBuffer);

// Percent-decoding of a URL component; malformed escapes stay as they are.
std::string PercentDecode(const std::string& s);

}  // namespace engine::Http

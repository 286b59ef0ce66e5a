/*
 * Prepares libcurl, words its failures and decodes URL components. ErrorText guarantees certain
 * marks in its result, so a caller can tell name-resolution and TLS failures from others by
 * searching the text.
 */
#include "engine/Http.h"

#include <curl/curl.h>

#include <mutex>

namespace engine::Http {

void GlobalInit() {
    static std::once_flag once;
    // call_once makes concurrent first callers wait until initialization has finished, so none can
    // go on to create a handle too early.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string ErrorText(int curlCode, const char* errorBuffer) {
    auto code = static_cast<CURLcode>(curlCode);
    std::string text = errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(code);
    if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY) {
        // A proxy failure has different wording, so the mark is put in front and the detail is
        // kept after it.
        if (text.find("Could not resolve host") == std::string::npos) text = "Could not resolve host: " + text;
        return text;
    }
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            // Prefixed only when the mark is missing, so text that already mentions SSL is not
            // doubled.
            if (text.find("SSL") == std::string::npos) text = "SSL: " + text;
            break;
        default: break;
    }
    return text;
}

std::string PercentDecode(const std::string& s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist: "%41" becomes "A", while a trailing "%4" is copied as it is. A
        // plus sign is not turned into a space.
        if (s[i] == '%' && i + 2 < s.size()) {
            int a = hex(s[i + 1]), b = hex(s[i + 2]);
            if (a >= 0 && b >= 0) {
                out += char(a * 16 + b);
                // Together with the loop's own step this passes the whole escape, so output is not
                // decoded again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace engine::Http

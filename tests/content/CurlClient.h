/*
 * Runs one HTTP request on a fresh curl handle, GET by default or POST when a body is given, and
 * returns the outcome by value, so nothing of the handle outlives the call.
 */
#pragma once
// One blocking libcurl transfer, for tests that check a server from the outside.
#include <curl/curl.h>

#include <string>

namespace contenttest {

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    double contentLength = -1;
};

inline Fetched Fetch(const std::string& url, const std::string* postBody = nullptr, long timeoutMs = 5000) {
    Fetched f;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    // The unary plus makes the lambda a plain function pointer, which a variadic call needs.
    // Returning less than s * n would end the transfer with a write error.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, s * n);
        return s * n;
    });
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.body);
    if (postBody) {
        // libcurl keeps this pointer without copying, so the body must outlive
        // curl_easy_perform().
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(postBody->size()));
    }
    f.code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
    curl_off_t len = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    f.contentLength = double(len);
    curl_easy_cleanup(c);
    return f;
}

inline Fetched Post(const std::string& url, const std::string& body, long timeoutMs = 5000) {
    return Fetch(url, &body, timeoutMs);
}

}  // namespace contenttest

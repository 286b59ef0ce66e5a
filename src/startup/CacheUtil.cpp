/*
 * Creates and writes files, but only beneath the cache folder. The methods that change the disk
 * first pass their path to Refused, which logs the reason when InsideCache says no. After that
 * they report failure differently: the Touch methods throw, while saving logs the error and, in
 * TrySaveFile, returns false.
 */
#include "startup/CacheUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace fs = std::filesystem;

namespace startup {
namespace {

// True means the caller must stop; the error has been logged by then.
bool Refused(const char* what, const std::string& path) {
    std::string why;
    if (CacheUtil::InsideCache(path, &why)) return false;
    engine::Debug::LogError(std::string("CacheUtil.") + what + ": refused the path '" + path + "': " + why);
    return true;
}

}  // namespace

std::string CacheUtil::CACHE_ROOT() { return engine::Application::persistentDataPath() + "/Cache/"; }

bool CacheUtil::InsideCache(const std::string& path, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (path.empty()) return fail("the path is empty");
    if (path.find('\0') != std::string::npos) return fail("the path holds a NUL character");
    // Normalising resolves ".." before the comparison: with the root "/data/Cache/", the path
    // "/data/Cache/../x" becomes "/data/x" and fails at the third component. This works on the
    // text alone, so the path need not exist.
    fs::path p = fs::path(path).lexically_normal();
    fs::path root = fs::path(CACHE_ROOT()).lexically_normal();
    if (!p.is_absolute()) return fail("the path is not absolute");
    // Component by component, so that "/data/CacheX" is not taken for "/data/Cache".
    auto q = p.begin();
    for (const auto& part : root) {
        if (part.empty()) continue;  // the trailing separator of the root
        if (q == p.end() || *q != part) return fail("it is outside the cache folder " + CACHE_ROOT());
        ++q;
    }
    // All root components matched, so the cache folder itself also counts as inside.
    return true;
}

void CacheUtil::TouchFile(const std::string& path) {
    if (Refused("TouchFile", path)) return;
    std::error_code ec;
    // An existing directory also ends the call here. If the check itself fails, exists gives false
    // and the open below decides.
    if (fs::exists(path, ec)) return;
    // Append mode creates a missing file but would not cut one that appeared since the check.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) throw std::runtime_error("CacheUtil.TouchFile: cannot create " + path + ": " + std::strerror(errno));
    std::fclose(f);
}

void CacheUtil::TouchDirectory(const std::string& path) {
    if (Refused("TouchDirectory", path)) return;
    // Makes missing parents too, accepts an existing directory and throws on failure.
    fs::create_directories(path);
}

// Has no cache check, since it only reads. A directory or a failed lookup gives false.
bool CacheUtil::isExistFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Drops the result, so a failure shows only in the log.
void CacheUtil::SaveFile(const std::vector<uint8_t>& bytes, const std::string& path) { TrySaveFile(bytes, path); }

bool CacheUtil::TrySaveFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    if (Refused("SaveFile", path)) return false;
    auto fail = [&](const std::string& reason) {
        engine::Debug::LogError("CacheUtil.SaveFile: cannot write " + path + ": " + reason);
        return false;
    };
    // Opening empties an existing file. Parent folders are not created, so a missing one makes
    // this fail.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(std::strerror(errno));
    // Empty input skips fwrite, whose data pointer could be null, and leaves an empty file as a
    // success.
    size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Saved before fclose, which may change errno.
    int writeErr = n == bytes.size() ? 0 : errno;
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    int closeErr = std::fclose(f) == 0 ? 0 : errno;
    if (writeErr || n != bytes.size()) return fail(writeErr ? std::strerror(writeErr) : "short write");
    if (closeErr) return fail(std::strerror(closeErr));
    return true;
}

}  // namespace startup

/*
 * Answers lookups of a bundle's hash text and version from two maps filled together out of one
 * table. The first Get or GetVersion triggers Load, which passes the resource's text to Parse;
 * later lookups read the maps alone until Reset. The state is static, so all callers in the
 * process share it.
 */
#include "content/AssetBundleLocalHash.h"

#include <charconv>
#include <vector>

#include "engine/Resources.h"

namespace content {

bool AssetBundleLocalHash::isLoaded = false;
std::unordered_map<std::string, std::string> AssetBundleLocalHash::dict;
std::unordered_map<std::string, int> AssetBundleLocalHash::versions;

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Accepts a field only when the whole trimmed text is one int, and gives 1 otherwise: 7 followed
// by a carriage return yields 7, while 12x, an empty field or a number too large for int yields 1.
int ParseVersion(const std::string& field) {
    std::string t = Trim(field);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() && !t.empty() ? v : 1;
}
}  // namespace

std::string AssetBundleLocalHash::Get(const std::string& bundleName) {
    if (!isLoaded) Load();
    auto it = dict.find(bundleName);
    return it == dict.end() ? std::string() : it->second;
}

int AssetBundleLocalHash::GetVersion(const std::string& bundleName) {
    if (!isLoaded) Load();
    auto it = versions.find(bundleName);
    return it == versions.end() ? 1 : it->second;
}

void AssetBundleLocalHash::Load() {
    if (auto text = engine::Resources::LoadText("Build/assetsHash")) Parse(text->text());
    // Set even when the resource is absent, so a missing table is looked for once and not again on
    // each lookup.
    isLoaded = true;
}

void AssetBundleLocalHash::Parse(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        size_t f = 0;
        while (true) {
            size_t t = line.find('\t', f);
            fields.push_back(line.substr(f, t == std::string::npos ? std::string::npos : t - f));
            if (t == std::string::npos) break;
            f = t + 1;
        }
        // A blank line gives a single field and drops out here too. The flag is compared
        // untrimmed, so a 1 with a space beside it does not count.
        if (fields.size() < 4 || fields[2] != "1") continue;
        // The first entry of a name wins.
        dict.emplace(fields[0], fields[1]);
        versions.emplace(fields[0], ParseVersion(fields[3]));
    }
}

void AssetBundleLocalHash::Reset() {
    isLoaded = false;
    dict.clear();
    versions.clear();
}

}  // namespace content

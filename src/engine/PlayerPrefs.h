#pragma once
// The settings store: int, float and text values by key, kept in "prefs.sqlite" in the
// persistent data folder.
//
// Set* writes through to the database inside an open transaction; Save commits it, so what
// was saved survives a crash and what was not is dropped as if the process had died. A file
// that is not a store of ours (damaged, not SQLite, or SQLite without our marker and table) is
// moved aside, kept under "prefs.sqlite.bad" (or ".bad.2", ...), and a fresh store starts. A file
// that cannot be used for a while (locked past the busy time-out, an input/output failure) is
// left untouched: the store then lives in memory only and Save reports that it cannot persist.
#include <string>

namespace engine {

class PlayerPrefs {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // Closes any open store first. Returns whether the store is backed by the file; when not,
    // `whyNot` gets the reason.
    static bool Open(const std::string& folder, std::string* whyNot = nullptr);
    // Drops changes made since the last Save and forgets every value.
    static void Close();
    static bool IsPersistent();

    static int GetInt(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue);
    static float GetFloat(const std::string& key);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    template <class V> static void Describe(V& v) {
        v.StaticMethod("GetInt", static_cast<int (*)(const std::string&)>(&PlayerPrefs::GetInt));
        v.StaticMethod("GetInt", static_cast<int (*)(const std::string&, int)>(&PlayerPrefs::GetInt));
        v.StaticMethod("GetFloat", static_cast<float (*)(const std::string&)>(&PlayerPrefs::GetFloat));
        v.StaticMethod("GetFloat",
                       static_cast<float (*)(const std::string&, float)>(&PlayerPrefs::GetFloat));
        v.StaticMethod("GetString",
                       static_cast<std::string (*)(const std::string&)>(&PlayerPrefs::GetString));
        v.StaticMethod("GetString", static_cast<std::string (*)(const std::string&, const std::string&)>(
                                        &PlayerPrefs::GetString));
        v.StaticMethod("SetInt", &PlayerPrefs::SetInt);
        v.StaticMethod("SetFloat", &PlayerPrefs::SetFloat);
        v.StaticMethod("SetString", &PlayerPrefs::SetString);
        v.StaticMethod("HasKey", &PlayerPrefs::HasKey);
        v.StaticMethod("DeleteKey", &PlayerPrefs::DeleteKey);
        v.StaticMethod("DeleteAll", &PlayerPrefs::DeleteAll);
        v.StaticMethod("Save", &PlayerPrefs::Save);
    }
};

}  // namespace engine

#pragma once
// Built-in resources from the app folder's Resources/, by path without extension.
// A missing resource is a none result, never an exception.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class AudioClip;
class Texture2D;

class TextAsset {
public:
    TextAsset(std::string name, std::vector<uint8_t> bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
    const std::string& GetName() const { return name_; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    template <class V> static void Describe(V& v) {
        v.Property("name", &TextAsset::GetName, nullptr);
        v.Property("text", &TextAsset::text, nullptr);
        v.Property("bytes", &TextAsset::bytes, nullptr);
    }

private:
    std::string name_;
    std::vector<uint8_t> bytes_;
};

class Resources {
public:
    // Files other than templates (".prefab"), audio (".wav") and images (".png").
    static std::shared_ptr<TextAsset> LoadText(const std::string& path);
    // A ".prefab" JSON template, read once and kept; null when missing or malformed (logged).
    static GameObject* LoadTemplate(const std::string& path);
    static std::shared_ptr<AudioClip> LoadAudio(const std::string& path);
    static std::shared_ptr<Texture2D> LoadTexture(const std::string& path);
    // Paths (without extension) of the files directly in a folder with the given extension.
    static std::vector<std::string> List(const std::string& folder, const std::string& extension);
    static void UnloadUnusedAssets();
    static void ClearCache();

    static std::string Root();
    // Whether a path from data or scripts stays inside the folder it is taken from: relative,
    // not empty and without "..".
    static bool IsConfinedPath(const std::string& path);
    // The file Resources/<path><ext> for the first of `extensions` that exists, or with any
    // extension when none are given (the first by name); empty when there is none.
    static std::string FindFile(const std::string& path, const std::vector<std::string>& extensions);
};

}  // namespace engine

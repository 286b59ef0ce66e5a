#pragma once
// The base of every texture asset. Textures are shared assets, held by reference.
#include <string>

#include "engine/Reflection.h"

namespace engine {

enum class TextureWrapMode { Repeat = 0, Clamp = 1 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture {
public:
    virtual ~Texture() = default;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;

    // Sampling settings: held for the platform, no pixels are sampled here.
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;

    template <class V> static void Describe(V& v) {
        v.Property("name", &Texture::GetName, &Texture::SetName);
        v.Property("width", &Texture::GetWidth, nullptr);
        v.Property("height", &Texture::GetHeight, nullptr);
        v.Field("wrapMode", &Texture::wrapMode);
        v.Field("filterMode", &Texture::filterMode);
    }

protected:
    Texture() = default;
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;

private:
    std::string name_;
};

}  // namespace engine

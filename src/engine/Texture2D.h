#pragma once
// A texture asset: an RGBA image in memory. Nothing is uploaded anywhere; Apply only counts.
//
// Pixel coordinates are the engine's: (0, 0) is the bottom-left pixel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/Math.h"
#include "engine/Texture.h"

namespace engine {

class Texture2D final : public Texture {
public:
    // Transparent black; a negative size counts as 0. A side beyond Png::kMaxSide throws
    // std::invalid_argument.
    Texture2D(int width, int height);

    // Decodes PNG bytes. Bad bytes give nullptr and the reason.
    static std::shared_ptr<Texture2D> FromBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                                std::string* error = nullptr);

    int GetWidth() const override { return image_.width; }
    int GetHeight() const override { return image_.height; }
    const Image& GetImage() const { return image_; }

    // Replaces size and pixels with a decoded PNG. Bad bytes are logged, return false and
    // leave the texture as it was.
    bool LoadImage(const std::vector<uint8_t>& bytes);
    // Empty for a texture of no pixels.
    std::vector<uint8_t> EncodeToPNG() const;
    // Coordinates outside are clamped to the edge.
    Color GetPixel(int x, int y) const;
    // Ignored outside the texture.
    void SetPixel(int x, int y, const Color& color);
    void Apply() { ++updateCount_; }
    // How many times Apply was called: the stand-in for an upload to the graphics card.
    int updateCount() const { return updateCount_; }

    template <class V> static void Describe(V& v) {
        v.template Base<Texture>();
        v.template Constructor<int, int>();
        v.Property("updateCount", &Texture2D::updateCount, nullptr);
        v.Method("LoadImage", &Texture2D::LoadImage);
        v.Method("EncodeToPNG", &Texture2D::EncodeToPNG);
        v.Method("GetPixel", &Texture2D::GetPixel);
        v.Method("SetPixel", &Texture2D::SetPixel);
        v.Method("Apply", &Texture2D::Apply);
    }

private:
    Image image_;
    int updateCount_ = 0;
};

}  // namespace engine

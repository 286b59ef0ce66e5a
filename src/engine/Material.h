#pragma once
// A shader by name and the property values handed to it. Nothing is rendered: the values are
// held so that the platform (and tests) can read what the program set.
#include <map>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Texture.h"

namespace engine {

class Material {
public:
    explicit Material(std::string shaderName);
    // A copy with every property of the source; textures stay shared.
    Material(const Material& source) = default;
    Material& operator=(const Material&) = delete;  // a shared asset: copies are made explicitly
    virtual ~Material() = default;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetShaderName() const { return shaderName_; }
    void SetShaderName(const std::string& name) { shaderName_ = name; }

    // Unset properties read as zero (a texture as none), as the engine's do.
    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    float GetFloat(const std::string& name) const;
    void SetInt(const std::string& name, int value) { SetFloat(name, float(value)); }
    int GetInt(const std::string& name) const { return int(GetFloat(name)); }
    void SetColor(const std::string& name, const Color& value) { colors_[name] = value; }
    Color GetColor(const std::string& name) const;
    void SetVector(const std::string& name, const Vector4& value) { vectors_[name] = value; }
    Vector4 GetVector(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture> value);
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    void SetTextureOffset(const std::string& name, const Vector2& value) { offsets_[name] = value; }
    Vector2 GetTextureOffset(const std::string& name) const;
    void SetTextureScale(const std::string& name, const Vector2& value) { scales_[name] = value; }
    // (1, 1) until set.
    Vector2 GetTextureScale(const std::string& name) const;
    // Whether any property of that name has been given a value.
    bool HasProperty(const std::string& name) const;
    // Takes every property value of the source, keeping this material's shader and name.
    void CopyPropertiesFromMaterial(const Material& source);

    // The conventional main colour and texture.
    Color color() const { return GetColor("_Color"); }
    void SetColorMain(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return mainTexture_; }
    // The same without a copy: the UI reads it for every widget it batches.
    const std::shared_ptr<Texture>& mainTextureRef() const { return mainTexture_; }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(const Vector2& v) { SetTextureOffset("_MainTex", v); }

    // Render queue as set; 2000 (opaque geometry) until set.
    int renderQueue = 2000;
    // The engine's hide flags (not saved, not editable, kept from unloading), held for the platform.
    int hideFlags = 0;

    template <class V> static void Describe(V& v) {
        v.template Constructor<std::string>();
        v.template Constructor<const Material&>();
        v.Property("name", &Material::GetName, &Material::SetName);
        v.Property("shaderName", &Material::GetShaderName, &Material::SetShaderName);
        v.Property("color", &Material::color, &Material::SetColorMain);
        v.Property("mainTexture", &Material::mainTexture, &Material::SetMainTexture);
        v.Property("mainTextureOffset", &Material::mainTextureOffset, &Material::SetMainTextureOffset);
        v.Field("renderQueue", &Material::renderQueue);
        v.Field("hideFlags", &Material::hideFlags);
        v.Method("SetFloat", &Material::SetFloat);
        v.Method("GetFloat", &Material::GetFloat);
        v.Method("SetInt", &Material::SetInt);
        v.Method("GetInt", &Material::GetInt);
        v.Method("SetColor", &Material::SetColor);
        v.Method("GetColor", &Material::GetColor);
        v.Method("SetVector", &Material::SetVector);
        v.Method("GetVector", &Material::GetVector);
        v.Method("SetTexture", &Material::SetTexture);
        v.Method("GetTexture", &Material::GetTexture);
        v.Method("SetTextureOffset", &Material::SetTextureOffset);
        v.Method("GetTextureOffset", &Material::GetTextureOffset);
        v.Method("SetTextureScale", &Material::SetTextureScale);
        v.Method("GetTextureScale", &Material::GetTextureScale);
        v.Method("HasProperty", &Material::HasProperty);
        v.Method("CopyPropertiesFromMaterial", &Material::CopyPropertiesFromMaterial);
    }

private:
    std::string name_;
    std::string shaderName_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    // "_MainTex" of textures_, kept beside it so that reading it needs no look-up.
    std::shared_ptr<Texture> mainTexture_;
    std::map<std::string, Vector2> offsets_;
    std::map<std::string, Vector2> scales_;
};

}  // namespace engine

/*
 * Stores material properties in one map per kind of value, keyed by property name. Reads go
 * through Lookup, which supplies a default for unset names, and the main texture is mirrored in a
 * separate pointer that must change together with its map entry.
 */
#include "engine/Material.h"

namespace engine {
namespace {

template <class M> typename M::mapped_type Lookup(const M& map, const std::string& name,
                                                  typename M::mapped_type fallback = {}) {
    // find is used because operator[] would insert an entry, after which HasProperty would report
    // a name that was merely read.
    auto it = map.find(name);
    return it == map.end() ? fallback : it->second;
}

}  // namespace

Material::Material(std::string shaderName) : shaderName_(std::move(shaderName)) {}

float Material::GetFloat(const std::string& name) const { return Lookup(floats_, name); }
Color Material::GetColor(const std::string& name) const { return Lookup(colors_, name); }
Vector4 Material::GetVector(const std::string& name) const { return Lookup(vectors_, name); }
void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> value) {
    // Copied before the move below, which would leave value empty.
    if (name == "_MainTex") mainTexture_ = value;
    textures_[name] = std::move(value);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const { return Lookup(textures_, name); }
Vector2 Material::GetTextureOffset(const std::string& name) const { return Lookup(offsets_, name); }
Vector2 Material::GetTextureScale(const std::string& name) const { return Lookup(scales_, name, Vector2(1, 1)); }

bool Material::HasProperty(const std::string& name) const {
    // Presence counts, not the value, so a float set to 0 is found. Texture offsets and scales are
    // not consulted.
    return floats_.count(name) || colors_.count(name) || vectors_.count(name) || textures_.count(name);
}

void Material::CopyPropertiesFromMaterial(const Material& source) {
    if (&source == this) return;
    // Whole maps are replaced, so properties the source lacks disappear here. renderQueue and
    // hideFlags are left alone.
    floats_ = source.floats_;
    colors_ = source.colors_;
    vectors_ = source.vectors_;
    textures_ = source.textures_;
    mainTexture_ = source.mainTexture_;
    offsets_ = source.offsets_;
    scales_ = source.scales_;
}

}  // namespace engine

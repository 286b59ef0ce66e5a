#include "engine/FieldCodec.h"

#include <cstdio>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/Transform.h"

namespace engine {

void FieldContext::RunFixups() {
    auto list = std::move(fixups_);
    fixups_.clear();
    for (auto& f : list) f();
}

GameObject* FieldContext::Resolve(const std::string& path) const {
    if (!root_) return nullptr;
    if (path.empty() || path == ".") return root_;
    Transform* t = root_->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

void FieldContext::Warn(const std::string& text) const { Debug::LogWarning(where_ + ": " + text); }

void FieldContext::Fail(const std::string& field, const std::string& text) const {
    throw TemplateError(where_ + ": field " + field + ": " + text);
}

std::string RefPath(const nlohmann::json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_object() && j.contains("ref") && j["ref"].is_string()) return j["ref"].get<std::string>();
    return j.dump();
}

Object* ResolveObjectRef(FieldContext& ctx, const nlohmann::json& j, const std::type_info&,
                         Object* (*cast)(GameObject*)) {
    if (!j.is_string() && !(j.is_object() && j.contains("ref"))) return nullptr;
    return cast(ctx.Resolve(RefPath(j)));
}

void FieldCodec<Quaternion>::Read(Quaternion& out, const nlohmann::json& j, FieldContext& ctx,
                                  const std::string& name) {
    float f[4];
    if (detail::FloatArray(j, f, 3))
        out = Quaternion::Euler(f[0], f[1], f[2]);
    else if (detail::FloatArray(j, f, 4))
        out = Quaternion(f[0], f[1], f[2], f[3]);
    else
        ctx.Fail(name, "Euler angles [x, y, z] or a quaternion [x, y, z, w] expected");
}

nlohmann::json FieldCodec<Quaternion>::Write(const Quaternion& v) { return {v.x, v.y, v.z, v.w}; }
nlohmann::json FieldCodec<Vector2>::Write(const Vector2& v) { return {v.x, v.y}; }
nlohmann::json FieldCodec<Vector3>::Write(const Vector3& v) { return {v.x, v.y, v.z}; }
nlohmann::json FieldCodec<Vector4>::Write(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
nlohmann::json FieldCodec<Rect>::Write(const Rect& v) { return {v.x, v.y, v.width, v.height}; }

namespace {
bool ParseHex(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned x;
        if (std::sscanf(s.c_str() + 1 + i * 2, "%2x", &x) != 1) return false;
        v[i] = x;
    }
    out = Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
    return true;
}
}  // namespace

void FieldCodec<Color>::Read(Color& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
    float f[4];
    if (detail::FloatArray(j, f, 4))
        out = Color(f[0], f[1], f[2], f[3]);
    else if (detail::FloatArray(j, f, 3))
        out = Color(f[0], f[1], f[2], 1.0f);
    else if (!(j.is_string() && ParseHex(j.get<std::string>(), out)))
        ctx.Fail(name, "colour [r, g, b, a] or \"#RRGGBBAA\" expected");
}

nlohmann::json FieldCodec<Color>::Write(const Color& v) { return {v.r, v.g, v.b, v.a}; }

void FieldCodec<Color32>::Read(Color32& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
    Color c;
    FieldCodec<Color>::Read(c, j, ctx, name);
    out = Color32(c);
}

nlohmann::json FieldCodec<Color32>::Write(const Color32& v) { return FieldCodec<Color>::Write(Color(v)); }

}  // namespace engine

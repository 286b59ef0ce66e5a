#pragma once
// The base of everything with a rectangle in the UI: widgets and panels.
#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Transform.h"

namespace uikit {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Four corners in the toolkit's order: bottom-left, top-left, top-right, bottom-right.
using Corners = std::array<Vector3, 4>;

class UIRect : public engine::MonoBehaviour {
public:
    // Opacity of this rectangle alone (a widget's colour alpha, a panel's own alpha).
    virtual float alpha() const = 0;
    virtual void SetAlpha(float value) = 0;
    virtual Corners localCorners() const = 0;
    virtual Corners worldCorners() const = 0;

    engine::Transform* cachedTransform() const { return transform(); }
    std::vector<Vector3> worldCornersList() const {
        auto c = worldCorners();
        return {c.begin(), c.end()};
    }
    std::vector<Vector3> localCornersList() const {
        auto c = localCorners();
        return {c.begin(), c.end()};
    }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Property("alpha", &UIRect::alpha, &UIRect::SetAlpha);
        v.Property("worldCorners", &UIRect::worldCornersList, nullptr);
        v.Property("localCorners", &UIRect::localCornersList, nullptr);
        v.Property("cachedTransform", &UIRect::cachedTransform, nullptr);
    }
};

}  // namespace uikit

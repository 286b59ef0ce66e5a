#pragma once
// Bounds of widget hierarchies, in the space of a chosen transform.
#include "engine/Math.h"
#include "engine/Transform.h"

namespace uikit {

class UIMath {
public:
    // The box around the widgets at and below `content`, in `relativeTo`'s local space. A
    // clipping panel below `content` counts as its clipped area and hides what is under it; a
    // widget counts when it is enabled and not IgnoreBound, and its children count either way.
    // Empty (zero) when nothing counts.
    static engine::Bounds CalculateRelativeWidgetBounds(engine::Transform* relativeTo, engine::Transform* content,
                                                        bool considerInactive = false);
    static engine::Bounds CalculateRelativeWidgetBounds(engine::Transform* t) {
        return CalculateRelativeWidgetBounds(t, t);
    }

    template <class V> static void Describe(V& v) {
        v.StaticMethod("CalculateRelativeWidgetBounds",
                       static_cast<engine::Bounds (*)(engine::Transform*, engine::Transform*, bool)>(
                           &UIMath::CalculateRelativeWidgetBounds));
    }
};

}  // namespace uikit

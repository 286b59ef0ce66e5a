/*
 * The components work independently of one another and are driven by the engine's frame callbacks.
 * PositionByView runs in Update, while the others run in LateUpdate and so read positions after
 * that frame's Update calls have moved things. Their inputs are public fields listed in Describe,
 * so a changed value takes effect at the next step without any further call.
 */
#pragma once
// UI placement driven by the 3D scene or by positions: an element over a scene target, an
// element moving along a line with a tracked height, carousel items shrinking away from a
// point, and items that show their content only while in the camera's horizontal view.
#include <string>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Transform.h"

namespace ui {

// Maps the target's viewport point onto a plane of width by height local units, measured from the
// viewport's zero corner: with 1920 by 1080, the middle of the view lands at (960, 540), not at
// the parent's origin.
class PositionByView : public engine::MonoBehaviour {
public:
    engine::Handle<engine::Transform> targetTrans;
    engine::Handle<engine::Camera> cam;
    // Read only while cam is empty. Once the main camera has been stored in cam, this name is
    // ignored until that camera is gone.
    std::string camName;
    // True keeps width and derives height from the screen's shape; false does the reverse.
    bool fitWidth = true;
    float width = 1920.0f;
    float height = 1080.0f;

    // The per-frame step, on demand.
    void ResetPosition();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("targetTrans", &PositionByView::targetTrans);
        v.Field("cam", &PositionByView::cam);
        v.Field("camName", &PositionByView::camName);
        v.Field("fitWidth", &PositionByView::fitWidth);
        v.Field("width", &PositionByView::width);
        v.Field("height", &PositionByView::height);
        v.Method("ResetPosition", &PositionByView::ResetPosition);
    }

protected:
    void Update() override { ResetPosition(); }
};

class PositionByY : public engine::MonoBehaviour {
public:
    // The transform whose local y is tracked; when empty, this object's own is read. The object
    // moved is this one in both cases.
    engine::Handle<engine::Transform> selfTrans;
    engine::Handle<engine::Transform> relativeTrans;
    // If maxY equals minY the range acts as a step: exactly that height gives minPos, any other
    // gives maxPos.
    float maxY = 1.0f;
    float minY = 0.0f;
    engine::Vector3 maxPos = engine::Vector3(0, 0, 0);
    engine::Vector3 minPos = engine::Vector3(0, 0, 0);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("selfTrans", &PositionByY::selfTrans);
        v.Field("relativeTrans", &PositionByY::relativeTrans);
        v.Field("maxY", &PositionByY::maxY);
        v.Field("minY", &PositionByY::minY);
        v.Field("maxPos", &PositionByY::maxPos);
        v.Field("minPos", &PositionByY::minPos);
    }

protected:
    void LateUpdate() override;
};

class ScaleByLocalX : public engine::MonoBehaviour {
public:
    // Its local x is added to this object's, so an item at 300 inside a container scrolled to -300
    // counts as 0 and gets the scale for that point.
    engine::Handle<engine::Transform> antiTrans;
    float fromX = 0.0f;
    // May lie below fromX, because only the size of the span counts.
    float toX = 1000.0f;
    float fromScale = 1.0f;
    float toScale = 0.8f;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("antiTrans", &ScaleByLocalX::antiTrans);
        v.Field("fromX", &ScaleByLocalX::fromX);
        v.Field("toX", &ScaleByLocalX::toX);
        v.Field("fromScale", &ScaleByLocalX::fromScale);
        v.Field("toScale", &ScaleByLocalX::toScale);
    }

protected:
    void LateUpdate() override;
};

class ScaleByLocalY : public engine::MonoBehaviour {
public:
    // Added to this object's local y before the range is applied, as with the x version.
    engine::Handle<engine::Transform> antiTrans;
    float fromY = 0.0f;
    float toY = 1000.0f;
    float fromScale = 1.0f;
    float toScale = 0.8f;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("antiTrans", &ScaleByLocalY::antiTrans);
        v.Field("fromY", &ScaleByLocalY::fromY);
        v.Field("toY", &ScaleByLocalY::toY);
        v.Field("fromScale", &ScaleByLocalY::fromScale);
        v.Field("toScale", &ScaleByLocalY::toScale);
    }

protected:
    void LateUpdate() override;
};

class FuncItem : public engine::MonoBehaviour {
public:
    // A world-space offset from this object's position; rotation and scale do not affect it.
    engine::Vector3 center = engine::Vector3(0, 0, 0);
    // The x value reaches out on each side of the centre, so 1 covers two world units.
    engine::Vector2 size = engine::Vector2(1, 1);
    // Must not be this object or one of its parents, or hiding it would also stop the step that
    // shows it again.
    engine::Handle<engine::Transform> subTrans;

    // The editor's add/reset hook: takes the child named "Offset".
    void Reset();
    // The per-frame step, on demand.
    void ResetItem();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("center", &FuncItem::center);
        v.Field("size", &FuncItem::size);
        v.Field("subTrans", &FuncItem::subTrans);
        v.Method("ResetItem", &FuncItem::ResetItem);
    }

protected:
    void LateUpdate() override { ResetItem(); }

private:
    engine::Handle<engine::Camera> cam;
    // Cached together with cam and refreshed only when cam is, so the two belong to the same
    // camera.
    engine::Handle<engine::Transform> camTrans;
};

}  // namespace ui

/*
 * Finds the box around a widget hierarchy by walking it depth first and growing a minimum and
 * maximum from corners converted into the target transform's space.
 */
#include "uikit/UIMath.h"

#include "engine/GameObject.h"
#include "uikit/UIPanel.h"
#include "uikit/UIWidget.h"

namespace uikit {
namespace {

struct Walk {
    engine::Matrix4x4 toLocal;
    engine::Transform* root = nullptr;
    bool considerInactive = false;
    bool any = false;
    engine::Vector3 mn, mx;

    void Add(const Corners& c) {
        for (auto& p : c) {
            engine::Vector3 l = toLocal.MultiplyPoint3x4(p);
            // The first point seeds both ends, so the origin is not drawn into the box by default
            // values.
            if (!any) {
                mn = mx = l;
                any = true;
            } else {
                mn = engine::Vector3::Min(mn, l);
                mx = engine::Vector3::Max(mx, l);
            }
        }
    }
    void Visit(engine::Transform* t) {
        engine::GameObject* go = t->gameObject();
        // Returning here skips the whole subtree, not just this object.
        if (!considerInactive && !go->activeInHierarchy()) return;
        // The starting transform is exempt, so measuring a clipping panel gives the extent of its
        // content rather than its clip area.
        if (t != root) {
            if (auto* p = go->GetComponent<UIPanel>(); p && p->GetEnabled() && p->hasClipping()) {
                Add(p->worldCorners());
                return;
            }
        }
        // No return here: children are visited even when this widget is disabled or ignored.
        if (auto* w = go->GetComponent<UIWidget>(); w && w->GetEnabled() && !w->IgnoreBound) Add(w->worldCorners());
        for (auto* c : t->Children())
            if (engine::Object::Alive(c)) Visit(c);
    }
};

}  // namespace

engine::Bounds UIMath::CalculateRelativeWidgetBounds(engine::Transform* relativeTo, engine::Transform* content,
                                                     bool considerInactive) {
    if (!engine::Object::Alive(relativeTo) || !engine::Object::Alive(content)) return engine::Bounds();
    Walk w;
    w.toLocal = relativeTo->worldToLocalMatrix();
    w.root = content;
    w.considerInactive = considerInactive;
    w.Visit(content);
    if (!w.any) return engine::Bounds();
    engine::Bounds b;
    b.SetMinMax(w.mn, w.mx);
    return b;
}

}  // namespace uikit

#pragma once
// A panel: collects the widgets below it, rebuilds their geometry into draw calls when they
// change, clips them (none, soft edges, or a texture mask) and hands the clip values to each
// draw call's material when it renders.
#include <memory>
#include <vector>

#include "engine/Texture2D.h"
#include "uikit/UIDrawCall.h"
#include "uikit/UIRect.h"

namespace uikit {

class UIWidget;

class UIPanel : public UIRect {
public:
    enum class Clipping { None = 0, TextureMask = 1, SoftClip = 3, ConstrainButDontClip = 4 };

    // Every enabled panel, in the order enabled.
    static std::vector<engine::Handle<UIPanel>> list;

    // Serialised state, as templates set it.
    float mAlpha = 1.0f;
    Clipping mClipping = Clipping::None;
    // Centre x, y and size x, y in local units.
    Vector4 mClipRange = Vector4(0, 0, 300, 200);
    Vector2 mClipSoftness = Vector2(4, 4);
    Vector2 mClipOffset = Vector2(0, 0);
    int mDepth = 0;
    int mSortingOrder = 0;
    std::shared_ptr<engine::Texture2D> mClipTexture;

    UIPanel();
    ~UIPanel() override;

    float alpha() const final { return mAlpha; }
    void SetAlpha(float a) override;
    int depth() const { return mDepth; }
    void SetDepth(int d) { mDepth = d; }
    int sortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int s) { mSortingOrder = s; }
    Clipping clipping() const { return mClipping; }
    void SetClipping(Clipping c);
    bool hasClipping() const { return mClipping == Clipping::SoftClip || mClipping == Clipping::TextureMask; }
    Vector4 baseClipRegion() const { return mClipRange; }
    void SetBaseClipRegion(const Vector4& r);
    Vector2 clipOffset() const { return mClipOffset; }
    void SetClipOffset(const Vector2& o);
    Vector2 clipSoftness() const { return mClipSoftness; }
    void SetClipSoftness(const Vector2& s);
    std::shared_ptr<engine::Texture2D> clipTexture() const { return mClipTexture; }
    void SetClipTexture(std::shared_ptr<engine::Texture2D> t) { mClipTexture = std::move(t); }
    // Handed to texture-clipped draw calls whose material has "_ClipValue"; -1 at first.
    float clipTextureValue() const { return mClipTextureValue; }
    void SetClipTextureValue(float v) { mClipTextureValue = v; }

    // The clipped area with the offset applied; without clipping, the screen's size in UI units.
    Vector4 finalClipRegion() const;
    Corners localCorners() const override;
    Corners worldCorners() const override;
    // Whether a world point lies inside the clipped area (always, without clipping).
    bool IsVisible(const Vector3& worldPos) const;
    bool IsVisibleWidget(const UIWidget* w) const;

    // Rebuilds changed widgets and the draw calls now (the per-frame update, on demand).
    void UpdateSelf();
    void Refresh() { SetDirty(); UpdateSelf(); }
    void SetDirty() { mRebuild = true; }
    void RebuildAllDrawCalls();
    // Renders every draw call: clip values on its material, then its hook.
    void Render();

    const std::vector<std::unique_ptr<UIDrawCall>>& drawCalls() const { return mDrawCalls; }
    int drawCallCount() const { return int(mDrawCalls.size()); }
    const std::vector<UIWidget*>& widgets() const { return mWidgets; }
    // The panel on this transform or the nearest above it.
    static UIPanel* Find(engine::Transform* t);

    void AddWidget(UIWidget* w);
    void RemoveWidget(UIWidget* w);
    void SortWidgets() { mSortWidgets = true; }

    template <class V> static void Describe(V& v) {
        v.template Base<UIRect>();
        v.Field("mAlpha", &UIPanel::mAlpha);
        v.Field("mClipping", &UIPanel::mClipping);
        v.Field("mClipRange", &UIPanel::mClipRange);
        v.Field("mClipSoftness", &UIPanel::mClipSoftness);
        v.Field("mClipOffset", &UIPanel::mClipOffset);
        v.Field("mDepth", &UIPanel::mDepth);
        v.Field("mSortingOrder", &UIPanel::mSortingOrder);
        v.Field("mClipTexture", &UIPanel::mClipTexture);
        v.Property("depth", &UIPanel::depth, &UIPanel::SetDepth);
        v.Property("sortingOrder", &UIPanel::sortingOrder, &UIPanel::SetSortingOrder);
        v.Property("clipping", &UIPanel::clipping, &UIPanel::SetClipping);
        v.Property("hasClipping", &UIPanel::hasClipping, nullptr);
        v.Property("baseClipRegion", &UIPanel::baseClipRegion, &UIPanel::SetBaseClipRegion);
        v.Property("clipOffset", &UIPanel::clipOffset, &UIPanel::SetClipOffset);
        v.Property("clipSoftness", &UIPanel::clipSoftness, &UIPanel::SetClipSoftness);
        v.Property("clipTexture", &UIPanel::clipTexture, &UIPanel::SetClipTexture);
        v.Property("clipTextureValue", &UIPanel::clipTextureValue, &UIPanel::SetClipTextureValue);
        v.Property("finalClipRegion", &UIPanel::finalClipRegion, nullptr);
        v.Property("drawCallCount", &UIPanel::drawCallCount, nullptr);
        v.Method("IsVisible", &UIPanel::IsVisible);
        v.Method("Refresh", &UIPanel::Refresh);
        v.Method("SetDirty", &UIPanel::SetDirty);
        v.Method("RebuildAllDrawCalls", &UIPanel::RebuildAllDrawCalls);
        v.StaticMethod("Find", &UIPanel::Find);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { UpdateSelf(); }

private:
    void FillAllDrawCalls();
    bool Culled(const UIWidget* w) const;

    float mClipTextureValue = -1.0f;
    std::vector<UIWidget*> mWidgets;  // registered while enabled; they unregister on disable
    std::vector<std::unique_ptr<UIDrawCall>> mDrawCalls;
    size_t mDrawCallsUsed = 0;
    bool mRebuild = true;
    bool mSortWidgets = false;
    int mRenderHook = 0;
};

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UIPanel::Clipping> {
    template <class V> static void Describe(V& v) {
        using C = uikit::UIPanel::Clipping;
        v.Value("None", C::None);
        v.Value("TextureMask", C::TextureMask);
        v.Value("SoftClip", C::SoftClip);
        v.Value("ConstrainButDontClip", C::ConstrainButDontClip);
    }
};
}  // namespace engine

#pragma once
// The widget base: a rectangle of a size, pivot, colour and depth under a panel, whose
// geometry is filled by the kind of widget and rebuilt at the panel's next update after it
// is marked changed.
#include <memory>

#include "engine/Material.h"
#include "engine/Texture.h"
#include "uikit/UIGeometry.h"
#include "uikit/UIRect.h"

namespace uikit {

class UIPanel;

class UIWidget : public UIRect {
public:
    enum class Pivot { TopLeft = 0, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

    // Left out of relative bounds when set; its children still count.
    bool IgnoreBound = false;
    // Keeps a box collider on the object the size of the widget.
    bool autoResizeBoxCollider = false;

    // Serialised state, as templates set it.
    Color mColor = Color(1, 1, 1, 1);
    Pivot mPivot = Pivot::Center;
    int mWidth = 100;
    int mHeight = 100;
    int mDepth = 0;

    ~UIWidget() override;

    int width() const { return mWidth; }
    void SetWidth(int w);
    int height() const { return mHeight; }
    void SetHeight(int h);
    void SetDimensions(int w, int h);
    Vector2 localSize() const { return Vector2(float(mWidth), float(mHeight)); }
    virtual int minWidth() const { return 2; }
    virtual int minHeight() const { return 2; }

    Color color() const { return mColor; }
    void SetColor(const Color& c);
    float alpha() const override { return mColor.a; }
    void SetAlpha(float a) override;
    // Colour alpha times the panel's alpha.
    float finalAlpha() const;

    int depth() const { return mDepth; }
    void SetDepth(int d);
    Pivot pivot() const { return mPivot; }
    void SetPivot(Pivot p);
    // 0..1 from the bottom-left corner.
    Vector2 pivotOffset() const { return PivotOffset(mPivot); }
    static Vector2 PivotOffset(Pivot p);

    // The drawn rectangle in local units: left, bottom, right, top.
    virtual Vector4 drawingDimensions() const;
    Corners localCorners() const override;
    Corners worldCorners() const override;

    std::shared_ptr<engine::Material> material() const { return materialRef(); }
    std::shared_ptr<engine::Texture> mainTexture() const { return mainTextureRef(); }
    // The same as references: the panel reads them for every widget it batches, and a copy of
    // a shared pointer costs two atomic operations. Each kind of widget overrides these.
    virtual const std::shared_ptr<engine::Material>& materialRef() const;
    // The material's main texture unless overridden.
    virtual const std::shared_ptr<engine::Texture>& mainTextureRef() const;

    // The geometry is rebuilt at the panel's next update.
    void MarkAsChanged();
    bool isChanged() const { return mChanged; }
    virtual void MakePixelPerfect();
    void ResizeCollider();

    // Fills the lists in local space.
    virtual void OnFill(VertexList& verts, UvList& uvs, ColorList& cols);

    UIPanel* panel() const { return mPanel.Get(); }
    // The panel above, found now when none is known.
    UIPanel* CreatePanel();
    const UIGeometry& geometry() const { return mGeom; }
    // Refills the geometry when changed; true when it was refilled or moved within the panel.
    // The panel calls it with its transform and its world-to-local matrix.
    bool UpdateGeometry(const engine::Transform* panelTransform, const engine::Matrix4x4& panelWorldToLocal);
    // This widget's space to its panel's, as of the last update.
    const engine::Matrix4x4& localToPanel() const { return mLocalToPanel; }

    template <class V> static void Describe(V& v) {
        v.template Base<UIRect>();
        v.Field("IgnoreBound", &UIWidget::IgnoreBound);
        v.Field("autoResizeBoxCollider", &UIWidget::autoResizeBoxCollider);
        v.Field("mColor", &UIWidget::mColor);
        v.Field("mPivot", &UIWidget::mPivot);
        v.Field("mWidth", &UIWidget::mWidth);
        v.Field("mHeight", &UIWidget::mHeight);
        v.Field("mDepth", &UIWidget::mDepth);
        v.Property("width", &UIWidget::width, &UIWidget::SetWidth);
        v.Property("height", &UIWidget::height, &UIWidget::SetHeight);
        v.Property("localSize", &UIWidget::localSize, nullptr);
        v.Property("color", &UIWidget::color, &UIWidget::SetColor);
        v.Property("depth", &UIWidget::depth, &UIWidget::SetDepth);
        v.Property("pivot", &UIWidget::pivot, &UIWidget::SetPivot);
        v.Property("pivotOffset", &UIWidget::pivotOffset, nullptr);
        v.Property("drawingDimensions", &UIWidget::drawingDimensions, nullptr);
        v.Property("material", &UIWidget::material, nullptr);
        v.Property("mainTexture", &UIWidget::mainTexture, nullptr);
        v.Property("panel", &UIWidget::panel, nullptr);
        v.Property("finalAlpha", &UIWidget::finalAlpha, nullptr);
        v.Method("SetDimensions", &UIWidget::SetDimensions);
        v.Method("MarkAsChanged", &UIWidget::MarkAsChanged);
        v.Method("MakePixelPerfect", &UIWidget::MakePixelPerfect);
        v.Method("ResizeCollider", &UIWidget::ResizeCollider);
        v.Method("CreatePanel", &UIWidget::CreatePanel);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    bool mChanged = true;

private:
    void SizeChanged();
    engine::Handle<UIPanel> mPanel;
    UIGeometry mGeom;
    engine::Matrix4x4 mLocalToPanel;
    friend class UIPanel;
};

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UIWidget::Pivot> {
    template <class V> static void Describe(V& v) {
        using P = uikit::UIWidget::Pivot;
        v.Value("TopLeft", P::TopLeft);
        v.Value("Top", P::Top);
        v.Value("TopRight", P::TopRight);
        v.Value("Left", P::Left);
        v.Value("Center", P::Center);
        v.Value("Right", P::Right);
        v.Value("BottomLeft", P::BottomLeft);
        v.Value("Bottom", P::Bottom);
        v.Value("BottomRight", P::BottomRight);
    }
};
}  // namespace engine

#include "uikit/UIWidget.h"


#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "uikit/UIPanel.h"

namespace uikit {

namespace {
// Field by field: the matrix is built in registers, and comparing its bytes would store it and
// read it back in wider pieces, which the processor cannot forward and waits for.
bool Same(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
    return a.m00 == b.m00 && a.m10 == b.m10 && a.m20 == b.m20 && a.m30 == b.m30 && a.m01 == b.m01 &&
           a.m11 == b.m11 && a.m21 == b.m21 && a.m31 == b.m31 && a.m02 == b.m02 && a.m12 == b.m12 &&
           a.m22 == b.m22 && a.m32 == b.m32 && a.m03 == b.m03 && a.m13 == b.m13 && a.m23 == b.m23 &&
           a.m33 == b.m33;
}
}  // namespace

UIWidget::~UIWidget() = default;

void UIWidget::SetWidth(int w) {
    w = std::max(w, minWidth());
    if (w == mWidth) return;
    mWidth = w;
    SizeChanged();
}

void UIWidget::SetHeight(int h) {
    h = std::max(h, minHeight());
    if (h == mHeight) return;
    mHeight = h;
    SizeChanged();
}

void UIWidget::SetDimensions(int w, int h) {
    w = std::max(w, minWidth());
    h = std::max(h, minHeight());
    if (w == mWidth && h == mHeight) return;
    mWidth = w;
    mHeight = h;
    SizeChanged();
}

void UIWidget::SizeChanged() {
    MarkAsChanged();
    if (autoResizeBoxCollider) ResizeCollider();
}

void UIWidget::SetColor(const Color& c) {
    if (c == mColor) return;
    mColor = c;
    MarkAsChanged();
}

void UIWidget::SetAlpha(float a) {
    if (a == mColor.a) return;
    mColor.a = a;
    MarkAsChanged();
}

float UIWidget::finalAlpha() const {
    UIPanel* p = mPanel.Get();
    return mColor.a * (p ? p->alpha() : 1.0f);
}

void UIWidget::SetDepth(int d) {
    if (d == mDepth) return;
    mDepth = d;
    if (UIPanel* p = mPanel.Get()) {
        p->SortWidgets();
        p->SetDirty();
    }
}

void UIWidget::SetPivot(Pivot p) {
    if (p == mPivot) return;
    mPivot = p;
    SizeChanged();
}

Vector2 UIWidget::PivotOffset(Pivot p) {
    // Columns left to right, rows top to bottom, in the enum's order.
    static constexpr float x[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    static constexpr float y[9] = {1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0};
    int i = int(p);
    if (i >= 0 && i < 9) return Vector2(x[i], y[i]);
    return Vector2((i % 3) * 0.5f, 1.0f - (i / 3) * 0.5f);
}

Vector4 UIWidget::drawingDimensions() const {
    Vector2 o = pivotOffset();
    float x0 = -o.x * mWidth, y0 = -o.y * mHeight;
    return Vector4(x0, y0, x0 + mWidth, y0 + mHeight);
}

Corners UIWidget::localCorners() const {
    Vector2 o = pivotOffset();
    float x0 = -o.x * mWidth, y0 = -o.y * mHeight, x1 = x0 + mWidth, y1 = y0 + mHeight;
    return {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
}

Corners UIWidget::worldCorners() const {
    Corners c = localCorners();
    if (engine::Transform* t = transform()) {
        engine::Matrix4x4 m = t->localToWorldMatrix();
        for (auto& p : c) p = m.MultiplyPoint3x4(p);
    }
    return c;
}

namespace {
const std::shared_ptr<engine::Material> noMaterial;
const std::shared_ptr<engine::Texture> noTexture;
}  // namespace

const std::shared_ptr<engine::Material>& UIWidget::materialRef() const { return noMaterial; }

const std::shared_ptr<engine::Texture>& UIWidget::mainTextureRef() const {
    const auto& m = materialRef();
    return m ? m->mainTextureRef() : noTexture;
}

void UIWidget::MarkAsChanged() {
    mChanged = true;
    if (UIPanel* p = mPanel.Get()) p->SetDirty();
}

void UIWidget::MakePixelPerfect() {
    // Whole pixels, and a position on whole units so that edges fall on pixels.
    engine::Transform* t = transform();
    Vector3 p = t->localPosition();
    p.x = engine::Mathf::Round(p.x);
    p.y = engine::Mathf::Round(p.y);
    p.z = engine::Mathf::Round(p.z);
    t->SetLocalPosition(p);
}

void UIWidget::ResizeCollider() {
    auto* box = GetComponent<engine::BoxCollider>();
    if (!box) return;
    Vector4 d = UIWidget::drawingDimensions();
    box->center = Vector3((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, box->center.z);
    box->size = Vector3(d.z - d.x, d.w - d.y, box->size.z);
}

void UIWidget::OnFill(VertexList&, UvList&, ColorList&) {}

UIPanel* UIWidget::CreatePanel() {
    if (UIPanel* p = mPanel.Get()) return p;
    if (!isActiveAndEnabled()) return nullptr;
    UIPanel* p = UIPanel::Find(transform());
    if (p) {
        mPanel = p;
        p->AddWidget(this);
        mChanged = true;
    }
    return p;
}

bool UIWidget::UpdateGeometry(const engine::Transform* panelTransform, const engine::Matrix4x4& panelWorldToLocal) {
    bool refilled = false;
    if (mChanged) {
        mGeom.Clear();
        OnFill(mGeom.verts, mGeom.uvs, mGeom.cols);
        // A fill may resize the widget (a label fitting its text); what it drew already counts.
        mChanged = false;
        refilled = true;
    }
    // The local matrices up to the panel, rather than the world matrix and the panel's inverse:
    // the chain above the panel is left out, and so is the rounding of the inverse.
    auto local = [](const engine::Transform* t) {
        return engine::Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
    };
    const engine::Transform* t = transform();
    engine::Matrix4x4 m = engine::Matrix4x4::identity;
    if (t != panelTransform) {
        m = local(t);
        for (t = t->parent(); t && t != panelTransform; t = t->parent()) m = local(t) * m;
        // Not below its panel (moved away since it found it): through the world.
        if (!t) m = panelWorldToLocal * transform()->localToWorldMatrix();
    }
    if (refilled || !Same(m, mLocalToPanel)) {
        mLocalToPanel = m;
        mGeom.ApplyTransform(m);
        return true;
    }
    return false;
}

void UIWidget::OnEnable() {
    mChanged = true;
    CreatePanel();
}

void UIWidget::Start() {
    if (autoResizeBoxCollider) ResizeCollider();
    CreatePanel();
}

void UIWidget::Update() {
    // A widget enabled before any panel above it existed finds it later.
    if (!mPanel.Get()) CreatePanel();
}

void UIWidget::OnDisable() {
    if (UIPanel* p = mPanel.Get()) p->RemoveWidget(this);
    mPanel.Reset();
}

void UIWidget::OnDestroy() {
    if (UIPanel* p = mPanel.Get()) p->RemoveWidget(this);
    mPanel.Reset();
}

}  // namespace uikit

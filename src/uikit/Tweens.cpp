/*
 * Drives an object's transform, alpha, colour, size or volume from a tween factor. Each Begin gets
 * its tween from UITweener::Begin, takes the current value as from and its argument as to, and
 * calls FinishIfInstant last, once both are set. OnUpdate then blends the two and writes the
 * result. Alpha, colour, size and volume look their component up at each access and fall back to a
 * fixed value when it is missing. Fade works differently: it prepares the tween itself and
 * schedules the destruction of the object.
 */
#include "uikit/Tweens.h"

#include "engine/Routine.h"
#include "engine/Time.h"
#include "uikit/UIPanel.h"
#include "uikit/UIWidget.h"

namespace uikit {
namespace {
// Does not clamp, so an overshooting factor passes the end: from 0 to 10 at 1.2 gives 12. Factors
// 0 and 1 give a and b exactly for finite values.
float Mix(float a, float b, float f) { return a * (1.0f - f) + b * f; }
Vector3 Mix(const Vector3& a, const Vector3& b, float f) { return a * (1.0f - f) + b * f; }
}  // namespace

// ---- position ----

Vector3 TweenPosition::value() const {
    return worldSpace ? transform()->position() : transform()->localPosition();
}

void TweenPosition::SetValue(const Vector3& v) {
    // Has to write in the same space that value() reads, or a tween begun from the current
    // position would jump.
    if (worldSpace) transform()->SetPosition(v);
    else transform()->SetLocalPosition(v);
}

void TweenPosition::OnUpdate(float factor, bool) {
    engine::Transform* t = transform();
    Vector3 before, after;
    if (worldSpace) {
        before = t->position();
        t->SetPosition(Mix(from, to, factor));
        after = t->position();  // read back: the parent's inverse rounds
    } else {
        before = t->localPosition();
        t->SetLocalPosition(Mix(from, to, factor));
        after = t->localPosition();
    }
    // The speed comes from the positions measured around the step, not from the curve: with dt
    // 0.5, an x that grew by 2 gives a speed.x of 4.
    float dt = FrameDelta();
    // A step that took no time moved at no speed (rather than an infinite one).
    speed = dt > 0.0f ? (after - before) / dt : Vector3::zero;
}

TweenPosition* TweenPosition::Begin(engine::GameObject* go, float duration, const Vector3& pos) {
    // Passes false explicitly, so a tween that had worldSpace set goes back to local space.
    return BeginWorld(go, duration, pos, false);
}

TweenPosition* TweenPosition::BeginWorld(engine::GameObject* go, float duration, const Vector3& pos, bool world) {
    auto* t = UITweener::Begin<TweenPosition>(go, duration);
    if (!t) return nullptr;
    // Must come before value() is read. Otherwise from could be taken in the space the field held
    // before, while pos is meant in the requested one.
    t->worldSpace = world;
    t->from = t->value();
    t->to = pos;
    t->FinishIfInstant();
    return t;
}

// ---- rotation ----

engine::Quaternion TweenRotation::value() const { return transform()->localRotation(); }
void TweenRotation::SetValue(const engine::Quaternion& q) { transform()->SetLocalRotation(q); }

void TweenRotation::OnUpdate(float factor, bool) {
    // Without quaternionLerp each angle is blended as a plain number: from 350 to 10 passes
    // through 180 at the halfway point instead of crossing 0.
    if (quaternionLerp)
        SetValue(engine::Quaternion::SlerpUnclamped(engine::Quaternion::Euler(from), engine::Quaternion::Euler(to), factor));
    else
        SetValue(engine::Quaternion::Euler(Mix(from, to, factor)));
}

TweenRotation* TweenRotation::Begin(engine::GameObject* go, float duration, const engine::Quaternion& rot) {
    auto* t = UITweener::Begin<TweenRotation>(go, duration);
    if (!t) return nullptr;
    // The end points are stored as angles, so the rotations are converted here and turned back
    // into quaternions in OnUpdate.
    t->from = t->value().eulerAngles();
    t->to = rot.eulerAngles();
    t->FinishIfInstant();
    return t;
}

// ---- scale ----

Vector3 TweenScale::value() const { return transform()->localScale(); }
void TweenScale::SetValue(const Vector3& v) { transform()->SetLocalScale(v); }
void TweenScale::OnUpdate(float factor, bool) { SetValue(Mix(from, to, factor)); }

TweenScale* TweenScale::Begin(engine::GameObject* go, float duration, const Vector3& scale) {
    auto* t = UITweener::Begin<TweenScale>(go, duration);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = scale;
    t->FinishIfInstant();
    return t;
}

// ---- alpha ----

UIRect* TweenAlpha::Target() const { return GetComponent<UIRect>(); }

float TweenAlpha::value() const {
    UIRect* r = Target();
    // Without a rect the object reads as fully opaque, and Begin then starts from 1.
    return r ? r->alpha() : 1.0f;
}

void TweenAlpha::SetValue(float a) {
    if (UIRect* r = Target()) r->SetAlpha(a);
}

void TweenAlpha::OnUpdate(float factor, bool) { SetValue(engine::Mathf::Lerp(from, to, factor)); }

TweenAlpha* TweenAlpha::Begin(engine::GameObject* go, float duration, float alpha, float delay) {
    auto* t = UITweener::Begin<TweenAlpha>(go, duration, delay);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = alpha;
    t->FinishIfInstant();
    return t;
}

// ---- colour ----

Color TweenColor::value() const {
    auto* w = GetComponent<UIWidget>();
    // White stands in for the colour of an object that has no widget.
    return w ? w->color() : Color(1, 1, 1, 1);
}

void TweenColor::SetValue(const Color& c) {
    if (auto* w = GetComponent<UIWidget>()) w->SetColor(c);
}

void TweenColor::OnUpdate(float factor, bool) { SetValue(Color::Lerp(from, to, factor)); }

TweenColor* TweenColor::Begin(engine::GameObject* go, float duration, const Color& color) {
    auto* t = UITweener::Begin<TweenColor>(go, duration);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = color;
    t->FinishIfInstant();
    return t;
}

// ---- width and height ----

int TweenWidth::value() const {
    auto* w = GetComponent<UIWidget>();
    return w ? w->width() : 0;
}

void TweenWidth::SetValue(int v) {
    if (auto* w = GetComponent<UIWidget>()) w->SetWidth(v);
}

// Blends as floats and rounds to a whole size: from 100 to 105 at factor 0.25 gives 101.25 and
// sets 101.
void TweenWidth::OnUpdate(float factor, bool) { SetValue(engine::Mathf::RoundToInt(Mix(float(from), float(to), factor))); }

TweenWidth* TweenWidth::Begin(UIWidget* widget, float duration, int width) {
    // The test has to come first, since the lines below call gameObject() and width() on the
    // widget.
    if (!engine::Object::Alive(widget)) return nullptr;
    auto* t = UITweener::Begin<TweenWidth>(widget->gameObject(), duration);
    t->from = widget->width();
    t->to = width;
    t->FinishIfInstant();
    return t;
}

int TweenHeight::value() const {
    auto* w = GetComponent<UIWidget>();
    return w ? w->height() : 0;
}

void TweenHeight::SetValue(int v) {
    if (auto* w = GetComponent<UIWidget>()) w->SetHeight(v);
}

// Rounds as TweenWidth does. The two tweens set separate dimensions, so both can run on one
// widget, subject to what the widget itself does when resized.
void TweenHeight::OnUpdate(float factor, bool) { SetValue(engine::Mathf::RoundToInt(Mix(float(from), float(to), factor))); }

TweenHeight* TweenHeight::Begin(UIWidget* widget, float duration, int height) {
    // As for the width, a widget that is not alive yields no tween, so callers must expect null.
    if (!engine::Object::Alive(widget)) return nullptr;
    auto* t = UITweener::Begin<TweenHeight>(widget->gameObject(), duration);
    t->from = widget->height();
    t->to = height;
    t->FinishIfInstant();
    return t;
}

// ---- volume ----

engine::AudioSource* TweenVolume::audioSource() const { return GetComponent<engine::AudioSource>(); }

float TweenVolume::value() const {
    auto* s = audioSource();
    // A missing source reads as volume 0, and SetValue ignores it.
    return s ? s->volume : 0.0f;
}

void TweenVolume::SetValue(float v) {
    if (auto* s = audioSource()) s->volume = v;
}

void TweenVolume::OnUpdate(float factor, bool) { SetValue(Mix(from, to, factor)); }

TweenVolume* TweenVolume::Begin(engine::GameObject* go, float duration, float targetVolume) {
    auto* t = UITweener::Begin<TweenVolume>(go, duration);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = targetVolume;
    t->FinishIfInstant();
    return t;
}

// Waits for the fade to end and then destroys the whole object, not just the tween. The parameters
// are copied into the coroutine, so serial remains the number of the fade that started it, while
// mFadeSerial moves on with later fades.
engine::Routine TweenVolume::DestroyLater(TweenVolume* self, unsigned serial, float seconds) {
    co_await engine::WaitForSeconds(seconds);
    if (self->mFadeSerial == serial) engine::Object::Destroy(self->gameObject());
}

// Reuses the tween already on the source's object or adds one. The object is scheduled for
// destruction whatever targetVolume is, so this suits only sources whose object may go once the
// fade is over.
TweenVolume* TweenVolume::Fade(engine::AudioSource* go, float duration, float targetVolume) {
    if (!engine::Object::Alive(go)) return nullptr;
    auto* t = go->GetComponent<TweenVolume>();
    if (!t) t = go->AddComponent<TweenVolume>();
    t->from = go->volume;
    t->to = targetVolume;
    t->duration = duration;
    // Each fade runs its whole course from the volume the source has now.
    t->ResetFactor();
    t->PlayForward();
    // The serial is raised before it is passed. If one fade runs with serial 1 and another begins,
    // the second passes 2; the first routine then finds a mismatch and leaves the object to the
    // second.
    t->StartCoroutine(DestroyLater(t, ++t->mFadeSerial, duration));
    return t;
}

}  // namespace uikit

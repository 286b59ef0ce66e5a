/*
 * Applies the tween base's factor to a label's number, a panel's clip value and a texture's MoveX.
 * Each Begin obtains its tween from UITweener::Begin, fills in the end points and only then calls
 * FinishIfInstant, which needs them in place. OnUpdate maps a factor to a value and leaves the
 * writing to SetValue, which does nothing when the target component is missing.
 */
#include "ui/UiTweens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/GameObject.h"
#include "ui/SafeFormat.h"
#include "uikit/UILabel.h"
#include "uikit/UIPanel.h"
#include "uikit/UITexture.h"

namespace ui {
namespace {
// Accepts only text that is a whole base-10 number in range: "12" gives 12, while an empty text,
// "12a" or too many digits return false and leave out untouched. strtoll does not reset errno on
// success, so it is cleared first.
bool ParseInt64(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    out = v;
    return true;
}
}  // namespace

void TweenIntText::Awake() { mLabel = GetComponent<uikit::UILabel>(); }

uikit::UILabel* TweenIntText::cachedLabel() {
    if (!mLabel) mLabel = GetComponent<uikit::UILabel>();
    uikit::UILabel* l = mLabel.Get();
    int64_t parsed;
    // A formatted text such as "1,000" does not parse and leaves cachedValue as it was.
    if (l && ParseInt64(l->text(), parsed)) cachedValue = parsed;
    return l;
}

void TweenIntText::SetValue(int64_t v) {
    // Uses the handle as it stands, so the call has no effect until Awake or cachedLabel() has
    // found the label.
    uikit::UILabel* l = mLabel.Get();
    if (!l) return;
    cachedValue = v;
    l->SetText(FormatInt64(formatString, v));
}

void TweenIntText::OnUpdate(float factor, bool) {
    // The end points bypass the floating-point blend, so the final number is exact however large
    // it is.
    if (factor == 0.0f) return SetValue(from);
    if (factor == 1.0f) return SetValue(to);
    long double f = factor;
    // Truncates towards zero: from 0 to 10 at factor 0.25 gives 2.5 and shows 2.
    SetValue(int64_t(std::trunc(static_cast<long double>(from) * (1 - f) + static_cast<long double>(to) * f)));
}

TweenIntText* TweenIntText::Begin(engine::GameObject* go, float duration, const std::string& formatText,
                                  int64_t from, int64_t to) {
    auto* t = uikit::UITweener::Begin<TweenIntText>(go, duration);
    if (!t) return nullptr;
    t->to = to;
    t->formatString = formatText;
    t->from = from;
    t->FinishIfInstant();
    return t;
}

uikit::UIPanel* TweenUIPanelClipValue::Panel() {
    if (!mCached) {
        mCached = true;
        mPanel = GetComponent<uikit::UIPanel>();
    }
    return mPanel.Get();
}

float TweenUIPanelClipValue::value() {
    uikit::UIPanel* p = Panel();
    return p ? p->clipTextureValue() : 0.0f;
}

void TweenUIPanelClipValue::SetValue(float v) {
    if (uikit::UIPanel* p = Panel()) {
        p->SetClipTextureValue(v);
        p->UpdateSelf();
    }
}

void TweenUIPanelClipValue::OnUpdate(float factor, bool) {
    // The clamp keeps an overshooting factor within the end points. With the default 2 and -1,
    // factor 0.5 gives 0.5.
    SetValue(from + (to - from) * engine::Mathf::Clamp01(factor));
}

TweenUIPanelClipValue* TweenUIPanelClipValue::Begin(engine::GameObject* go, float duration, float alpha, float delay) {
    auto* t = uikit::UITweener::Begin<TweenUIPanelClipValue>(go, duration, delay);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = alpha;
    t->FinishIfInstant();
    return t;
}

uikit::UITexture* TweenUITextureX::cachedTexture() {
    if (!mTexture) mTexture = GetComponent<uikit::UITexture>();
    return mTexture.Get();
}

float TweenUITextureX::value() {
    uikit::UITexture* t = cachedTexture();
    return t ? t->MoveX() : 0.0f;
}

void TweenUITextureX::SetValue(float v) {
    if (uikit::UITexture* t = cachedTexture()) t->SetMoveX(v);
}

void TweenUITextureX::OnUpdate(float factor, bool) { SetValue(from * (1 - factor) + to * factor); }

TweenUITextureX* TweenUITextureX::Begin(engine::GameObject* go, float duration, const std::string&, float from,
                                        float to) {
    auto* t = uikit::UITweener::Begin<TweenUITextureX>(go, duration);
    if (!t) return nullptr;
    t->from = from;
    t->to = to;
    t->FinishIfInstant();
    return t;
}

}  // namespace ui

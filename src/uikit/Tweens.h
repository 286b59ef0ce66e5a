/*
 * The tweens share one shape: a pair of end points, a getter and setter for the live value, and an
 * OnUpdate override that is handed a factor and a finished flag by the UITweener side. A static
 * Begin takes the object or widget, a duration and the target, and returns the tween.
 * SetStartToCurrentValue and SetEndToCurrentValue copy the live value into an end point through
 * the same getter. Describe lists the members by string name for a visitor, so those strings form
 * a second interface beside the C++ names.
 */
#pragma once
// The toolkit's value tweens: position, rotation, scale, alpha, colour, width, height and
// sound volume.
#include "engine/AudioSource.h"
#include "engine/Transform.h"
#include "uikit/UIRect.h"
#include "uikit/UITweener.h"

namespace uikit {

// The header handles these two only through pointers, so a declaration is enough here; code that
// calls into a UIWidget needs its full header.
class UIRect;
class UIWidget;

class TweenPosition : public UITweener {
public:
    Vector3 from, to;
    // BeginWorld takes this as its last argument, while Begin has no parameter for it.
    bool worldSpace = false;
    // Per-second velocity of the value over the last step; zero after a step of no time.
    Vector3 speed;

    Vector3 value() const;
    void SetValue(const Vector3& v);
    void OnUpdate(float factor, bool isFinished) override;
    // Reads the live value at the moment of the call, so later movement of the object does not
    // alter the stored start.
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenPosition* Begin(engine::GameObject* go, float duration, const Vector3& pos);
    static TweenPosition* BeginWorld(engine::GameObject* go, float duration, const Vector3& pos, bool worldSpace);

    // The base's members are described first. The strings do not follow a rename of the C++
    // member, and changing one breaks whoever looks it up by that name.
    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenPosition::from);
        v.Field("to", &TweenPosition::to);
        v.Field("worldSpace", &TweenPosition::worldSpace);
        v.Field("speed", &TweenPosition::speed);
        v.Property("value", &TweenPosition::value, &TweenPosition::SetValue);
        // Two functions go out under the one name "Begin", told apart by three or four arguments.
        // Their C++ names differ, so taking their addresses needs no cast to choose an overload.
        v.StaticMethod("Begin", &TweenPosition::Begin);
        v.StaticMethod("Begin", &TweenPosition::BeginWorld);
    }
};

class TweenRotation : public UITweener {
public:
    // Euler angles, although the live value is a quaternion; the two capture methods convert on
    // the way in.
    Vector3 from, to;
    bool quaternionLerp = false;

    engine::Quaternion value() const;
    void SetValue(const engine::Quaternion& q);
    void OnUpdate(float factor, bool isFinished) override;
    // One orientation has many Euler triples: 270 degrees about an axis is the same turn as -90.
    // The captured angles may therefore differ from those once written, which matters wherever the
    // components are blended one by one.
    void SetStartToCurrentValue() override { from = value().eulerAngles(); }
    void SetEndToCurrentValue() override { to = value().eulerAngles(); }
    static TweenRotation* Begin(engine::GameObject* go, float duration, const engine::Quaternion& rot);

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenRotation::from);
        v.Field("to", &TweenRotation::to);
        v.Field("quaternionLerp", &TweenRotation::quaternionLerp);
        v.Property("value", &TweenRotation::value, &TweenRotation::SetValue);
        v.StaticMethod("Begin", &TweenRotation::Begin);
    }
};

class TweenScale : public UITweener {
public:
    // One on each axis, not zero, so a tween whose end points were never set describes an unscaled
    // object and not one shrunk to nothing.
    Vector3 from = Vector3(1, 1, 1), to = Vector3(1, 1, 1);
    bool updateTable = false;

    Vector3 value() const;
    void SetValue(const Vector3& v);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenScale* Begin(engine::GameObject* go, float duration, const Vector3& scale);

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenScale::from);
        v.Field("to", &TweenScale::to);
        v.Field("updateTable", &TweenScale::updateTable);
        v.Property("value", &TweenScale::value, &TweenScale::SetValue);
        v.StaticMethod("Begin", &TweenScale::Begin);
    }
};

// The alpha of the widget or panel on its object.
class TweenAlpha : public UITweener {
public:
    // Both ends start opaque, so a tween with only one end set fades to or from full alpha.
    float from = 1.0f, to = 1.0f;

    float value() const;
    void SetValue(float a);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenAlpha* Begin(engine::GameObject* go, float duration, float alpha, float delay);
    // The three-argument form: it forwards to Begin with a delay of 0. It has its own name so that
    // both can be registered below as "Begin" without an overload cast.
    static TweenAlpha* BeginNow(engine::GameObject* go, float duration, float alpha) { return Begin(go, duration, alpha, 0); }

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenAlpha::from);
        v.Field("to", &TweenAlpha::to);
        v.Property("value", &TweenAlpha::value, &TweenAlpha::SetValue);
        v.StaticMethod("Begin", &TweenAlpha::BeginNow);
        v.StaticMethod("Begin", &TweenAlpha::Begin);
    }

private:
    // Private and absent from Describe, so a visitor sees the alpha only through the value
    // property.
    UIRect* Target() const;
};

// The colour of the widget on its object.
class TweenColor : public UITweener {
public:
    // White with full alpha at both ends, so an end left unset is plain white.
    Color from = Color(1, 1, 1, 1), to = Color(1, 1, 1, 1);

    Color value() const;
    void SetValue(const Color& c);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenColor* Begin(engine::GameObject* go, float duration, const Color& color);

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenColor::from);
        v.Field("to", &TweenColor::to);
        v.Property("value", &TweenColor::value, &TweenColor::SetValue);
        v.StaticMethod("Begin", &TweenColor::Begin);
    }
};

class TweenWidth : public UITweener {
public:
    // Whole units, while OnUpdate receives a float factor. A float handed to SetValue loses its
    // fraction, 100.7 becoming 100, so any rounding has to happen before the call.
    int from = 100, to = 100;
    bool updateTable = false;

    int value() const;
    void SetValue(int w);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    // Takes the widget itself, where the tweens above take a game object.
    static TweenWidth* Begin(UIWidget* widget, float duration, int width);

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenWidth::from);
        v.Field("to", &TweenWidth::to);
        v.Field("updateTable", &TweenWidth::updateTable);
        v.Property("value", &TweenWidth::value, &TweenWidth::SetValue);
        v.StaticMethod("Begin", &TweenWidth::Begin);
    }
};

// The counterpart of TweenWidth for the other axis, with the same whole-number rule; a change to
// one usually belongs in the other too.
class TweenHeight : public UITweener {
public:
    int from = 100, to = 100;
    bool updateTable = false;

    int value() const;
    void SetValue(int h);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenHeight* Begin(UIWidget* widget, float duration, int height);

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenHeight::from);
        v.Field("to", &TweenHeight::to);
        v.Field("updateTable", &TweenHeight::updateTable);
        v.Property("value", &TweenHeight::value, &TweenHeight::SetValue);
        v.StaticMethod("Begin", &TweenHeight::Begin);
    }
};

// The volume of the sound source on its object.
class TweenVolume : public UITweener {
public:
    // Unlike the tweens above, the default ends differ: left alone, they describe a rise from
    // silence to full volume.
    float from = 0.0f, to = 1.0f;

    float value() const;
    void SetValue(float v);
    engine::AudioSource* audioSource() const;
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenVolume* Begin(engine::GameObject* go, float duration, float targetVolume);
    // Fades the source from its volume to the target over `duration` seconds, then destroys
    // its object. A new fade on the same source takes over: it runs its own course and the
    // earlier fade's destruction is called off.
    static TweenVolume* Fade(engine::AudioSource* go, float duration, float targetVolume);

    template <class V> static void Describe(V& v) {
        v.template Base<UITweener>();
        v.Field("from", &TweenVolume::from);
        v.Field("to", &TweenVolume::to);
        v.Property("value", &TweenVolume::value, &TweenVolume::SetValue);
        // A second name for the same getter and setter, so "value" and "volume" can't drift apart.
        v.Property("volume", &TweenVolume::value, &TweenVolume::SetValue);
        // A null setter leaves the source readable but not assignable through the description.
        v.Property("audioSource", &TweenVolume::audioSource, nullptr);
        v.StaticMethod("Begin", &TweenVolume::Begin);
        v.StaticMethod("Fade", &TweenVolume::Fade);
    }

private:
    // Static, with the tween passed in as a pointer. The serial arrives by value, so the routine
    // keeps the number it was started with even when mFadeSerial moves on.
    static engine::Routine DestroyLater(TweenVolume* self, unsigned serial, float seconds);
    // Belongs to the running fades and is not described. Being unsigned, it wraps round without
    // undefined behaviour.
    unsigned mFadeSerial = 0;
};

}  // namespace uikit

#pragma once
// Keys and touches. Tests and the terminal inject them; they count for the next frame.
#include <mutex>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
    Mouse0 = 323,
};

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    template <class V> static void Describe(V& v) {
        v.Field("fingerId", &Touch::fingerId);
        v.Field("position", &Touch::position);
        v.Field("deltaPosition", &Touch::deltaPosition);
        v.Field("phase", &Touch::phase);
    }
};

class Input {
public:
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static int touchCount();
    static Touch GetTouch(int index);
    static Vector3 mousePosition();

    // Injection: a press goes down at the start of the next frame and is held until released.
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    // A down-and-up in the next frame (a tap of the key).
    static void TapKey(KeyCode key);
    static void AddTouch(const Touch& touch);

    // Engine internals.
    static void BeginFrame();
    static void EndFrame();
    static void Reset();

    template <class V> static void Describe(V& v) {
        v.StaticMethod("GetKeyDown", &Input::GetKeyDown);
        v.StaticMethod("GetKey", &Input::GetKey);
        v.StaticMethod("GetKeyUp", &Input::GetKeyUp);
        v.StaticMethod("GetTouch", &Input::GetTouch);
        v.StaticProperty("touchCount", &Input::touchCount, nullptr);
        v.StaticProperty("mousePosition", &Input::mousePosition, nullptr);
    }
};

}  // namespace engine

/*
 * Injected keys and touches wait in pending lists until BeginFrame turns them into the down, held,
 * up and touch lists that the getters read. Those lists then stay as they are until the next
 * BeginFrame or a Reset, so queries within a frame agree.
 */
#include "engine/Input.h"

#include <algorithm>

namespace engine {
namespace {
struct InputState {
    std::mutex mutex;  // the terminal reader may inject from its own thread
    std::vector<KeyCode> pendingDown, pendingUp, pendingTap;
    std::vector<Touch> pendingTouches;
    std::vector<KeyCode> down, held, up;
    std::vector<Touch> touches;
    Vector3 mouse;
};
InputState& S() {
    static InputState s;
    return s;
}
bool Has(const std::vector<KeyCode>& v, KeyCode k) { return std::find(v.begin(), v.end(), k) != v.end(); }
}  // namespace

bool Input::GetKeyDown(KeyCode key) { return Has(S().down, key); }
// A tapped key enters down but not held, so both lists are checked for it to count as pressed
// during its frame.
bool Input::GetKey(KeyCode key) { return Has(S().held, key) || Has(S().down, key); }
bool Input::GetKeyUp(KeyCode key) { return Has(S().up, key); }
int Input::touchCount() { return int(S().touches.size()); }
Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || index >= int(t.size())) throw std::out_of_range("Index out of bounds.");
    return t[size_t(index)];
}
Vector3 Input::mousePosition() { return S().mouse; }

void Input::PressKey(KeyCode key) {
    std::lock_guard lock(S().mutex);
    S().pendingDown.push_back(key);
}
void Input::ReleaseKey(KeyCode key) {
    std::lock_guard lock(S().mutex);
    S().pendingUp.push_back(key);
}
void Input::TapKey(KeyCode key) {
    std::lock_guard lock(S().mutex);
    S().pendingTap.push_back(key);
}
void Input::AddTouch(const Touch& touch) {
    std::lock_guard lock(S().mutex);
    S().pendingTouches.push_back(touch);
    // The mouse position follows the touch at once, without waiting for BeginFrame.
    S().mouse = Vector3(touch.position.x, touch.position.y, 0);
}

void Input::BeginFrame() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.down.clear();
    s.up.clear();
    for (KeyCode k : s.pendingDown) {
        // Pressing a key that is already held gives no second down event.
        if (!Has(s.held, k)) {
            s.down.push_back(k);
            s.held.push_back(k);
        }
    }
    for (KeyCode k : s.pendingTap) {
        s.down.push_back(k);
        s.up.push_back(k);
    }
    // Releases come after presses, so a press and release queued together report both down and up,
    // and the key does not stay held.
    for (KeyCode k : s.pendingUp) {
        // Tested before the erase, so releasing a key that was not held reports nothing.
        if (Has(s.held, k)) s.up.push_back(k);
        std::erase(s.held, k);
    }
    // A touch lasts one frame: the swap brings in the new ones, and the old ones are cleared next.
    s.touches.swap(s.pendingTouches);
    s.pendingTouches.clear();
    s.pendingDown.clear();
    s.pendingUp.clear();
    s.pendingTap.clear();
}

void Input::EndFrame() {}

void Input::Reset() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.pendingDown.clear();
    s.pendingUp.clear();
    s.pendingTap.clear();
    s.pendingTouches.clear();
    s.down.clear();
    s.held.clear();
    s.up.clear();
    s.touches.clear();
}

}  // namespace engine

/*
 * Turns terminal commands into touches and UI state into text. Click resolves an alias, finds the
 * object, projects its collider's centre to the screen and queues two touches there; FeedInput
 * hands the engine one of them per call, so press and release arrive in separate frames. CanClick
 * makes the same lookup and projection but only tests the result against the screen. The aliases
 * and the touch queue are static state shared by all callers.
 */
#include "ui/UiTerminal.h"

#include <deque>
#include <sstream>

#include "engine/Collider.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "uikit/UICamera.h"
#include "uikit/UILabel.h"
#include "uikit/UIPanel.h"
#include "uikit/UIRoot.h"
#include "uikit/UIWidget.h"

namespace ui {
namespace {

// The queue is built on first use, so it does not depend on the order in which static objects are
// initialised.
std::deque<engine::Touch>& Pending() {
    static std::deque<engine::Touch> q;
    return q;
}

// The UI camera that draws this object's layer.
engine::Camera* CameraFor(engine::GameObject* go) {
    // A layer is one bit of the culling mask: an object on layer 5 matches a camera whose mask
    // contains 32. The first match in list order wins.
    for (auto& c : uikit::UICamera::list) {
        engine::Camera* cam = c ? c->cachedCamera() : nullptr;
        if (cam && c->isActiveAndEnabled() && (cam->cullingMask & (1 << go->layer))) return cam;
    }
    return uikit::UICamera::mainCamera();
}

// Lets Describe leave out whole branches that hold nothing of the UI.
bool HasWidgetBelow(engine::GameObject* go) {
    return !go->GetComponentsInChildren<uikit::UIWidget>().empty() || go->GetComponent<uikit::UIRoot>() ||
           go->GetComponent<uikit::UIPanel>();
}

// Prints one line per object and recurses in child order. A label at depth 2 gives four spaces,
// its name, its component types in brackets and its text in quotes. An inactive object ends the
// descent, so nothing below it is listed.
void Describe(engine::GameObject* go, int depth, std::ostringstream& out) {
    if (!go->activeInHierarchy() || !HasWidgetBelow(go)) return;
    out << std::string(size_t(depth) * 2, ' ') << go->GetName();
    std::string kinds;
    for (auto& c : go->Components()) {
        if (!c->IsAlive()) continue;
        auto* w = dynamic_cast<uikit::UIWidget*>(c.get());
        if (w || dynamic_cast<uikit::UIPanel*>(c.get()) || dynamic_cast<uikit::UIRoot*>(c.get())) {
            kinds += (kinds.empty() ? "" : ", ") + std::string(engine::ComponentRegistry::NameOf(*c));
        }
    }
    if (!kinds.empty()) out << " [" << kinds << "]";
    if (auto* l = go->GetComponent<uikit::UILabel>()) out << " \"" << l->text() << "\"";
    out << "\n";
    for (auto* t : go->transform()->Children())
        if (engine::Object::Alive(t)) Describe(t->gameObject(), depth + 1, out);
}

}  // namespace

std::map<std::string, std::string> UiTerminal::aliases_;

void UiTerminal::SetAlias(const std::string& alias, const std::string& path) {
    if (path.empty()) aliases_.erase(alias);
    else aliases_[alias] = path;
}

std::string UiTerminal::Resolve(const std::string& nameOrAlias) {
    // Looks up once only: a path that is itself an alias is not followed further.
    auto it = aliases_.find(nameOrAlias);
    return it == aliases_.end() ? nameOrAlias : it->second;
}

bool UiTerminal::CanClick(const std::string& nameOrAlias) {
    // Each step yields null when the one before it failed, so the single test of cam covers a
    // missing object, collider or camera.
    engine::GameObject* go = engine::GameObject::Find(Resolve(nameOrAlias));
    auto* col = go ? go->GetComponent<engine::BoxCollider>() : nullptr;
    engine::Camera* cam = col ? CameraFor(go) : nullptr;
    if (!cam) return false;
    // A screen laid out in this frame is sized by its root only in its first update: until then
    // its buttons stand off the screen.
    engine::Vector3 s = cam->WorldToScreenPoint(go->transform()->TransformPoint(col->center));
    return s.x >= 0 && s.y >= 0 && s.x < float(engine::Screen::width()) && s.y < float(engine::Screen::height());
}

std::string UiTerminal::Click(const std::string& nameOrAlias) {
    std::string name = Resolve(nameOrAlias);
    engine::GameObject* go = engine::GameObject::Find(name);
    if (!go) return "click: no active object named " + name;
    auto* col = go->GetComponent<engine::BoxCollider>();
    if (!col) return "click: " + name + " has no collider";
    engine::Camera* cam = CameraFor(go);
    if (!cam) return "click: no UI camera";
    engine::Vector3 world = go->transform()->TransformPoint(col->center);
    // The point is not checked against the screen here; a caller that needs that asks CanClick
    // first.
    engine::Vector3 s = cam->WorldToScreenPoint(world);
    engine::Touch down;
    down.position = engine::Vector2(s.x, s.y);
    down.phase = engine::TouchPhase::Began;
    // Copying the first touch keeps its position and other fields equal, so the pair reads as one
    // finger.
    engine::Touch up = down;
    up.phase = engine::TouchPhase::Ended;
    // The order matters, as FeedInput takes from the front. Two clicks in a row leave four
    // entries, fed over four calls.
    Pending().push_back(down);
    Pending().push_back(up);
    std::ostringstream o;
    o << "click: " << name << " at (" << s.x << ", " << s.y << ")";
    return o.str();
}

void UiTerminal::FeedInput() {
    if (Pending().empty()) return;
    engine::Input::AddTouch(Pending().front());
    Pending().pop_front();
}

bool UiTerminal::HasPendingInput() { return !Pending().empty(); }

std::string UiTerminal::DescribeWidgets() {
    std::ostringstream out;
    auto* e = engine::Engine::Current();
    if (!e) return "";
    for (size_t i = 0; i < e->Objects().size(); ++i) {
        engine::GameObject* go = e->Objects()[i].get();
        // Starts only at objects without a parent; Describe reaches the others through their
        // parents, so none is printed twice.
        if (go->IsAlive() && !go->IsTemplate() && !go->transform()->parent()) Describe(go, 0, out);
    }
    return out.str();
}

}  // namespace ui

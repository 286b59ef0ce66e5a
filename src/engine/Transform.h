/*
 * Holds an object's local placement and its links to parent and children, and defines the
 * GameObject templates that walk those links. No world value is cached: each world getter works it
 * out from the root, so moving an ancestor needs no update below it, and each world setter ends in
 * a local value. The links run both ways and must agree, so a change of parent has to touch both
 * sides. The GameObject searches stand after the class because they call Transform's methods,
 * which needs the complete type.
 */
#pragma once
// Position, rotation and scale in a parent hierarchy. World values are derived on demand.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Chooses the axes that Translate and Rotate work along: the world's, or those of the transform's
// own rotation.
enum class Space { World = 0, Self = 1 };

class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    // Angles are kept as a quaternion, so reading them back may give a different triple for the
    // same rotation.
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e.x, e.y, e.z)); }

    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e.x, e.y, e.z)); }
    // World scale as far as a scale can stand for a skewed hierarchy.
    Vector3 lossyScale() const;

    // These three axes come from the rotation alone; scale plays no part.
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    Vector3 forward() const { return rotation() * Vector3::forward; }

    Matrix4x4 localToWorldMatrix() const;
    // The walk to the root and the inversion are repeated on each call, so keep the matrix when
    // converting many points.
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    // Rotates only, where TransformPoint also scales and moves, and TransformVector scales but
    // does not move. For an unrotated root at x = 10 with scale 2, (1, 0, 0) becomes x = 1 as a
    // direction, 12 as a point and 2 as a vector.
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }

    // In either space the distance is in world units: for Self, the offset is rotated but not
    // scaled.
    void Translate(const Vector3& d, Space space = Space::Self);
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up);
    // A null target leaves the rotation alone.
    void LookAt(Transform* target) { if (target) LookAt(target->position()); }

    Transform* parent() const { return parent_; }
    Transform* GetParent() const { return parent_; }
    // Keeps the world placement unless worldPositionStays is false.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // A setter of one argument for Describe: the default argument of SetParent is not part of its
    // type and is lost through a member pointer.
    void SetParentKeepWorld(Transform* parent) { SetParent(parent, true); }
    Transform* root() const;
    // Valid indices for GetChild run from 0 to childCount() - 1; others throw std::out_of_range.
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const;
    Transform* Find(const std::string& path) const;
    // This is the list itself, not a copy. Reparenting or reordering a child changes it, so copy
    // it before a loop that does either.
    const std::vector<Transform*>& Children() const { return children_; }
    // An object without a parent gives 0.
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // True for the object itself as well; a null ancestor gives false.
    bool IsChildOf(const Transform* ancestor) const;

    template <class V> static void Describe(V& v) {
        v.template Base<Component>();
        v.Property("position", &Transform::position, &Transform::SetPosition);
        v.Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition);
        v.Property("rotation", &Transform::rotation, &Transform::SetRotation);
        v.Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
        v.Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles);
        v.Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles);
        v.Property("localScale", &Transform::localScale, &Transform::SetLocalScale);
        // A null setter leaves the property without a way to write it; the scale is set through
        // localScale.
        v.Property("lossyScale", &Transform::lossyScale, nullptr);
        v.Property("right", &Transform::right, nullptr);
        v.Property("up", &Transform::up, nullptr);
        v.Property("forward", &Transform::forward, nullptr);
        v.Property("parent", &Transform::GetParent, &Transform::SetParentKeepWorld);
        v.Property("root", &Transform::root, nullptr);
        v.Property("childCount", &Transform::childCount, nullptr);
        v.Method("SetParent", static_cast<void (Transform::*)(Transform*, bool)>(&Transform::SetParent));
        // Registered under the same name, so that SetParent can also be called with the parent
        // alone.
        v.Method("SetParent", &Transform::SetParentKeepWorld);
        v.Method("GetChild", &Transform::GetChild);
        v.Method("Find", &Transform::Find);
        v.Method("TransformPoint", &Transform::TransformPoint);
        v.Method("InverseTransformPoint", &Transform::InverseTransformPoint);
        v.Method("TransformDirection", &Transform::TransformDirection);
        v.Method("InverseTransformDirection", &Transform::InverseTransformDirection);
        v.Method("Translate", &Transform::Translate);
        v.Method("Rotate", &Transform::Rotate);
        // LookAt is overloaded, so the cast is needed to say which one is meant.
        v.Method("LookAt", static_cast<void (Transform::*)(const Vector3&, const Vector3&)>(&Transform::LookAt));
        v.Method("LookAt", static_cast<void (Transform::*)(Transform*)>(&Transform::LookAt));
        v.Method("GetSiblingIndex", &Transform::GetSiblingIndex);
        v.Method("SetAsLastSibling", &Transform::SetAsLastSibling);
        v.Method("SetAsFirstSibling", &Transform::SetAsFirstSibling);
        v.Method("IsChildOf", &Transform::IsChildOf);
    }

protected:
    // Leaves the links alone; taking a transform out of its parent's list is the work of Detach.
    void DestroyNow() override {}

private:
    // Changes links only. Local values stay, so the world placement may shift, and no change of
    // activity is passed on; the caller sees to both.
    void Detach();
    // Puts a new object, which has no children and no behaviour awake, under a parent: there is
    // no cycle to check and no change of activity to report.
    void LinkNew(Transform* parent);
    // A transform and those above it, collected in one walk up.
    class Chain;
    // The world matrix and rotation at the bottom of a chain, multiplied from the root down;
    // `above` receives the matrix of the chain without its bottom.
    static void World(const Chain& chain, Matrix4x4& matrix, Quaternion& rotation, Matrix4x4* above = nullptr);
    Vector3 localPosition_ = Vector3(0, 0, 0);
    Quaternion localRotation_ = Quaternion::identity;
    Vector3 localScale_ = Vector3(1, 1, 1);
    // Null for an object at the root.
    Transform* parent_ = nullptr;
    // The order is the sibling order, which Find and the searches below follow. Nothing in this
    // class deletes through these pointers.
    std::vector<Transform*> children_;
    friend class GameObject;
    friend class Engine;
    friend class Templates;
};

}  // namespace engine

namespace engine {

// The check of the whole hierarchy is made once, at the start; further down each object's own flag
// is enough. Null means no match, or an inactive start.
template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    // Depth first, this object before its children, with a stack of its own.
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        // The children are not pushed, so one inactive object hides its whole branch.
        if (!includeInactive && !go->active_) continue;
        if (auto* c = go->template GetComponent<T>()) return c;
        auto& kids = go->transform_->Children();
        // Pushed in reverse because the stack gives back the last one first: children A, B go in
        // as B, A and A is visited first.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Object::Alive(*it)) stack.push_back((*it)->gameObject());
    }
    return nullptr;
}

// Results are in visiting order: this object's components, then each child's branch in sibling
// order.
template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        // Below an active object, an object's own flag decides.
        if (!includeInactive && !go->active_) continue;
        for (auto* c : go->template GetComponents<T>()) out.push_back(c);
        auto& kids = go->transform_->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Object::Alive(*it)) stack.push_back((*it)->gameObject());
    }
    return out;
}

// The search starts at this object, so its own component wins over an ancestor's. Active flags are
// not looked at.
template <class T> T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->template GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine

namespace engine {

// activeSelf is given no setter, so a change goes through SetActive. Components are reached by
// type name, since a member template has no single address to register.
template <class V> void GameObject::Describe(V& v) {
    v.template Base<Object>();
    v.StaticMethod("Find", &GameObject::Find);
    v.Property("transform", &GameObject::GetTransform, nullptr);
    v.Property("activeSelf", &GameObject::activeSelf, nullptr);
    v.Property("activeInHierarchy", &GameObject::activeInHierarchy, nullptr);
    v.Method("SetActive", &GameObject::SetActive);
    v.Field("layer", &GameObject::layer);
    v.Field("tag", &GameObject::tag);
    v.Method("CompareTag", &GameObject::CompareTag);
    v.Method("GetComponent", &GameObject::GetComponentByTypeName);
    v.Method("AddComponent", &GameObject::AddComponentByTypeName);
}

}  // namespace engine

/*
 * Derives world placement by multiplying local values from the root down, and turns world values
 * back into local ones through the parent's inverse. The methods that need ancestors' placement
 * collect them in a Chain and pass it to World, so their cost grows with depth. SetParent joins
 * both directions: it measures the world placement, changes the links, then solves for new local
 * values and passes on the change of activity. parent_ and the parent's children_ must change
 * together.
 */
#include "engine/Transform.h"

#include <algorithm>

namespace engine {

void Transform::SetLocalPosition(const Vector3& p) { localPosition_ = p; }
void Transform::SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
void Transform::SetLocalScale(const Vector3& s) { localScale_ = s; }

// The chain from a transform up to its root, walked once and then used from the root down, as
// a recursive walk would multiply (so results match to the last bit). A small buffer covers
// ordinary depths without allocating.
class Transform::Chain {
public:
    // A null start gives an empty chain, which SetParent relies on when it moves an object to the
    // root.
    explicit Chain(const Transform* t) {
        for (; t; t = t->parent_) {
            if (n_ < kSmall)
                small_[n_] = t;
            else
                big_.push_back(t);
            ++n_;
        }
    }
    size_t size() const { return n_; }
    // 0 is the root.
    const Transform* FromRoot(size_t i) const {
        // Entries are stored bottom first. With 40 of them, i = 0 gives k = 39, held in big_[7].
        size_t k = n_ - 1 - i;
        return k < kSmall ? small_[k] : big_[k - kSmall];
    }
    bool Contains(const Transform* t) const {
        for (size_t i = 0; i < n_; ++i)
            if (FromRoot(i) == t) return true;
        return false;
    }
    // Whether every object of the chain has its active flag set.
    bool AllActive() const {
        // An empty chain counts as active, so an object without a parent depends on its own flag
        // alone.
        for (size_t i = 0; i < n_; ++i)
            if (!FromRoot(i)->gameObject()->active_) return false;
        return true;
    }

private:
    static constexpr size_t kSmall = 32;
    const Transform* small_[kSmall];
    std::vector<const Transform*> big_;
    size_t n_ = 0;
};

// For an empty chain both results stay identity and `above` is not written. For root R, child M
// and bottom L, the matrix is R * M * L and `above` gets R * M.
void Transform::World(const Chain& chain, Matrix4x4& matrix, Quaternion& rotation, Matrix4x4* above) {
    matrix = Matrix4x4::identity;
    rotation = Quaternion::identity;
    for (size_t i = 0; i < chain.size(); ++i) {
        const Transform* t = chain.FromRoot(i);
        if (above && i + 1 == chain.size()) *above = matrix;
        Matrix4x4 local = Matrix4x4::TRS(t->localPosition_, t->localRotation_, t->localScale_);
        matrix = i == 0 ? local : matrix * local;
        rotation = i == 0 ? t->localRotation_ : rotation * t->localRotation_;
    }
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m;
    Quaternion q;
    World(Chain(this), m, q);
    return m;
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    Matrix4x4 m;
    Quaternion q;
    // The chain starts at the parent, because an object's own rotation and scale do not move its
    // origin.
    World(Chain(parent_), m, q);
    return m.MultiplyPoint3x4(localPosition_);
}

void Transform::SetPosition(const Vector3& p) {
    if (!parent_) {
        localPosition_ = p;
        return;
    }
    Matrix4x4 m;
    Quaternion q;
    World(Chain(parent_), m, q);
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 becomes local x = 2.
    localPosition_ = m.inverse().MultiplyPoint3x4(p);
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    Matrix4x4 m;
    Quaternion q;
    World(Chain(parent_), m, q);
    return q * localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    if (!parent_) {
        localRotation_ = q;
        return;
    }
    Matrix4x4 m;
    Quaternion pq;
    World(Chain(parent_), m, pq);
    // World rotation is pq * local, so the inverse must go on the left; quaternion products do not
    // commute.
    localRotation_ = Quaternion::Inverse(pq) * q;
}

Vector3 Transform::lossyScale() const {
    // Unrotate the world matrix's basis; exact for hierarchies without skew.
    Matrix4x4 m;
    Quaternion q;
    World(Chain(this), m, q);
    Quaternion inv = Quaternion::Inverse(q);
    // Each axis keeps only its own component: scale 2 under scale 3, without rotation, gives 6.
    Vector3 x = inv * m.MultiplyVector(Vector3(1, 0, 0));
    Vector3 y = inv * m.MultiplyVector(Vector3(0, 1, 0));
    Vector3 z = inv * m.MultiplyVector(Vector3(0, 0, 1));
    return Vector3(x.x, y.y, z.z);
}

void Transform::Translate(const Vector3& d, Space space) {
    if (space == Space::World)
        SetPosition(position() + d);
    else
        SetPosition(position() + TransformDirection(d));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    Quaternion q = Quaternion::Euler(euler.x, euler.y, euler.z);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        localRotation_ = localRotation_ * q;
    else
        SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::Detach() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
}

void Transform::LinkNew(Transform* parent) {
    parent_ = parent;
    parent->children_.push_back(this);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Setting the same parent again also keeps the place among the siblings.
    if (parent == parent_) return;
    // Each chain is walked once: the new one for a cycle, its activity and its placement, the
    // old one for this object's activity and placement.
    Chain above(parent);
    if (above.Contains(this)) return;  // would make a cycle
    Chain here(this);
    GameObject* go = gameObject();
    // A template counts as inactive whatever its flags say.
    bool wasActive = go && !go->isTemplate_ && here.AllActive();
    Vector3 wp;
    Quaternion wr;
    Vector3 ws;
    auto scaleOf = [](const Matrix4x4& m, const Quaternion& q) {
        // Unrotate the world matrix's basis; exact for hierarchies without skew.
        Quaternion inv = Quaternion::Inverse(q);
        return Vector3((inv * m.MultiplyVector(Vector3(1, 0, 0))).x, (inv * m.MultiplyVector(Vector3(0, 1, 0))).y,
                       (inv * m.MultiplyVector(Vector3(0, 0, 1))).z);
    };
    // This must come before Detach, while parent_ is still the old parent.
    if (worldPositionStays) {
        Matrix4x4 m, pm;
        World(here, m, wr, &pm);
        wp = parent_ ? pm.MultiplyPoint3x4(localPosition_) : localPosition_;
        ws = scaleOf(m, wr);
    }
    Detach();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    if (worldPositionStays) {
        Matrix4x4 pm;
        Quaternion pq;
        // `above` was collected before the move and still holds, since this object is not in it.
        World(above, pm, pq);
        localPosition_ = parent ? pm.inverse().MultiplyPoint3x4(wp) : wp;
        localRotation_ = parent ? Quaternion::Inverse(pq) * wr : wr;
        Vector3 ps = parent ? scaleOf(pm, pq) : Vector3(1, 1, 1);
        // Scale 6 under a parent of scale 3 becomes 2; an axis on which the parent's scale is 0
        // gets 0 instead of a division by zero.
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale_ = Vector3(div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z));
    }
    if (go) go->PropagateActive(wasActive, go->active_ && !go->isTemplate_ && above.AllActive());
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= int(children_.size())) throw std::out_of_range("Transform child out of bounds");
    return children_[size_t(index)];
}

// Takes one name per level: "Child/Grand" looks for Child here, then for Grand from start = 6. The
// first living child with the name wins; if the rest of the path fails below it, a later sibling
// of the same name is not tried.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (auto* c : cur->children_)
            if (Object::Alive(c) && c->gameObject()->GetName() == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.push_back(this);
}

void Transform::SetAsFirstSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.insert(sib.begin(), this);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

}  // namespace engine

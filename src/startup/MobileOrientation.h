#pragma once
// Raises the screen brightness once per process, when the first such component runs.
#include "engine/Component.h"

namespace startup {

class MobileOrientation : public engine::MonoBehaviour {
public:
    static bool inited;

    // b x 1.1 + 0.05, held at the brightest the screen has (1).
    static double Boosted(double brightness);

    template <class V> static void Describe(V& v) { v.template Base<engine::MonoBehaviour>(); }

protected:
    void Start() override;
};

}  // namespace startup

#pragma once
// The test-server chooser of test devices: development, alpha or release version service, or a
// wipe of the download cache.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "ui/Buttons.h"
#include "uikit/UILabel.h"

namespace loading {

class ModeSelector : public engine::MonoBehaviour {
public:
    std::vector<engine::Handle<ui::IntButton>> buttons;
    engine::Handle<uikit::UILabel> defaultLabel;
    std::function<void()> hideAction;

    void Show(std::function<void()> hideCallback);
    // 1, 2, 3: the development, alpha or release service as the test server; 4: clears the
    // download cache and stays open; anything else: no test server. All but 4 close it.
    void btnClick(int index);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("buttons", &ModeSelector::buttons);
        v.Field("defaultLabel", &ModeSelector::defaultLabel);
    }
};

}  // namespace loading

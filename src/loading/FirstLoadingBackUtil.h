#pragma once
// The loading screen's back key in two levels: the page itself, and a dialog opened over it
// (the deep level). The frame dispatcher's one back-key action is BackBtnClick, registered
// under the name of the level that holds it.
#include <functional>
#include <string>

#include "engine/GameObject.h"

namespace loading {

class FirstLoadingBackUtil {
public:
    using BackCallback = std::function<void(const std::string&)>;

    static std::string _actionName;
    static engine::Handle<engine::GameObject> _actionObj;
    static BackCallback _backCallback;
    static std::string _actionNameDeep;
    static engine::Handle<engine::GameObject> _actionObjDeep;
    static BackCallback _backCallbackDeep;
    // The route dialog turns the routing off while it is open.
    static bool backEnabled;

    static void Set(const std::string& actionName, engine::GameObject* actionObj, BackCallback backCallback);
    static void SetDeep(const std::string& actionNameDeep, engine::GameObject* actionObjDeep,
                        BackCallback backCallbackDeep);
    // Drops the deep level and gives the back key to the page level again.
    static void RemoveDeep();
    static void SetEnable(bool isEnabled) { backEnabled = isEnabled; }
    static void BackBtnClick();

    // Both levels empty and the routing on, as a new process has them.
    static void Reset();
};

}  // namespace loading

/*
 * Routes the back key to one of two levels kept in static state, each a name, an object handle and
 * a callback. Set and SetDeep both register BackBtnClick, which chooses the level at the moment of
 * the press, the deep one first. RemoveDeep registers the page's name again, while Reset only
 * clears the state here and leaves the dispatcher's registration alone.
 */
#include "loading/FirstLoadingBackUtil.h"

#include "startup/MonoBehaviourDelegate.h"

namespace loading {

using startup::MonoBehaviourDelegate;

std::string FirstLoadingBackUtil::_actionName;
engine::Handle<engine::GameObject> FirstLoadingBackUtil::_actionObj;
FirstLoadingBackUtil::BackCallback FirstLoadingBackUtil::_backCallback;
std::string FirstLoadingBackUtil::_actionNameDeep;
engine::Handle<engine::GameObject> FirstLoadingBackUtil::_actionObjDeep;
FirstLoadingBackUtil::BackCallback FirstLoadingBackUtil::_backCallbackDeep;
bool FirstLoadingBackUtil::backEnabled = true;

void FirstLoadingBackUtil::Set(const std::string& actionName, engine::GameObject* actionObj, BackCallback backCallback) {
    _actionName = actionName;
    _actionObj = actionObj;
    _backCallback = std::move(backCallback);
    MonoBehaviourDelegate::SetBackClickAction(actionName, &FirstLoadingBackUtil::BackBtnClick);
}

void FirstLoadingBackUtil::SetDeep(const std::string& actionNameDeep, engine::GameObject* actionObjDeep,
                                   BackCallback backCallbackDeep) {
    _actionNameDeep = actionNameDeep;
    _actionObjDeep = actionObjDeep;
    _backCallbackDeep = std::move(backCallbackDeep);
    MonoBehaviourDelegate::SetBackClickAction(actionNameDeep, &FirstLoadingBackUtil::BackBtnClick);
}

void FirstLoadingBackUtil::RemoveDeep() {
    // Without a deep level the registration stays as it is, so a repeated call changes nothing.
    if (!_backCallbackDeep) return;
    _actionNameDeep.clear();
    _actionObjDeep.Reset();
    _backCallbackDeep = nullptr;
    // The name is empty before Set and after Reset; then there is no page level to give the key
    // to.
    if (!_actionName.empty()) MonoBehaviourDelegate::SetBackClickAction(_actionName, &FirstLoadingBackUtil::BackBtnClick);
}

void FirstLoadingBackUtil::BackBtnClick() {
    if (!backEnabled) return;
    engine::GameObject* deep = _actionObjDeep.Get();
    // A deep level whose object is gone or inactive does not swallow the press; it falls through
    // to the page level.
    if (deep && deep->activeSelf() && _backCallbackDeep) {
        // Copies: the callback usually removes the deep level it is called from.
        BackCallback callback = _backCallbackDeep;
        std::string name = _actionNameDeep;
        callback(name);
        return;
    }
    engine::GameObject* first = _actionObj.Get();
    if (first && first->activeSelf() && _backCallback) {
        // Copies again: the callback may call Set, which would replace the function while it runs,
        // and the name is still needed afterwards.
        BackCallback callback = _backCallback;
        std::string name = _actionName;
        callback(name);
        // Only while still registered under the page's name: a callback that opened a deep
        // level keeps the key for it.
        MonoBehaviourDelegate::RemoveBackClickAction(name);
    }
}

void FirstLoadingBackUtil::Reset() {
    _actionName.clear();
    _actionObj.Reset();
    _backCallback = nullptr;
    _actionNameDeep.clear();
    _actionObjDeep.Reset();
    _backCallbackDeep = nullptr;
    backEnabled = true;
}

}  // namespace loading

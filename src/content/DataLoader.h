#pragma once
// One data table (a text asset of the bundle "data_csv") handed to a Lua callback.
#include <functional>
#include <string>

#include "engine/Component.h"

namespace content {

class DataLoader : public engine::MonoBehaviour {
public:
    static void Load(const std::string& name, std::function<void(const std::string&)> loadEnd,
                     std::function<void(const std::string&)> loadFailed);
    void StartLoad();

    std::string name;
    std::function<void(const std::string&)> loadEnd;
    std::function<void(const std::string&)> loadFailed;


    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("Load", &DataLoader::Load);
    }

private:
    void Fail();
};

}  // namespace content

/*
 * Reads a user record from JSON text, field by field, and falls back to a record of defaults when
 * anything in the text does not fit.
 */
#include "platform/HsUserInfoData.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"

namespace platform {

HsUserInfoData HsUserInfoData::FromJson(const std::string& json) {
    try {
        auto j = nlohmann::json::parse(json);
        // Needed because find on an array or a number simply finds nothing, which would give
        // defaults without any error logged.
        if (!j.is_object()) throw std::invalid_argument("the user info is not a JSON object: " + json);
        HsUserInfoData d;
        auto take = [&](const char* key, auto& field) {
            // A number under "level" throws, since that field is a string, and the fields already
            // read are discarded with d.
            if (auto it = j.find(key); it != j.end()) it->get_to(field);
        };
        take("uid", d.uid);
        take("serverid", d.serverid);
        take("level", d.level);
        take("tag", d.tag);
        take("paidValue", d.paidValue);
        take("name", d.name);
        return d;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("HsUserInfoData: ") + e.what());
        return {};
    }
}

}  // namespace platform

#pragma once
#include <string>

namespace platform {

// The support desk's user record, which Lua keeps as JSON under "helpshift_userinfo"; the JSON
// keys are the field names.
class HsUserInfoData {
public:
    std::string uid;
    std::string serverid;
    std::string level;
    std::string tag;
    double paidValue = 0;
    std::string name;

    // Keys the text lacks keep their defaults; text that does not map (not JSON, not an object, a
    // value of another kind) is logged as an error and gives a record of defaults. Never throws.
    static HsUserInfoData FromJson(const std::string& json);
};

}  // namespace platform

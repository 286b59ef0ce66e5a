#pragma once
// The relay routes the game may use to reach its servers, the switches Lua reads when it
// connects, and a latency probe over the selectable routes with plain GETs of a test path.
#include <functional>
#include <string>
#include <vector>

namespace startup {

class NATUtil {
public:
    using RefreshCallback = std::function<void(int, float)>;

    static bool useNAT;
    static bool _useIP;
    // The game's main host, then fifteen numbered relays, with the fixed address of each.
    static std::vector<std::string> urlList;
    static std::vector<std::string> ipList;
    // The selectable routes by index (the index "NATSpecRoute" stores): host, address, name key.
    static std::vector<std::string> specUrlList;
    static std::vector<std::string> specIPList;
    static std::vector<std::string> specUrlName;
    static RefreshCallback refreshCallback;

    // The port and path every route answers the probe on.
    static int probePort;
    static constexpr const char* kProbePath = "/test";
    static constexpr int kProbeAttempts = 2;
    // The delay of a route that did not answer, and of one never measured.
    static constexpr float kNoDelay = 100;
    static constexpr const char* kDelayKeyPrefix = "natspec:";

    static void UseIP() { _useIP = true; }
    static void RefreshSpec(RefreshCallback callback);
    // One probe pass over every selectable route; all routes at once, two GETs in a row each.
    static void StartPingSpec();
    // Reports one route's delay to the callback and stores it; nothing without a callback.
    static void SetDelaySpec(const std::string& reqUrl, float delay);
    static float GetDelaySpec(int index);

    static std::string ProbeUrl(const std::string& host);

    template <class V> static void Describe(V& v) {
        v.StaticField("useNAT", &NATUtil::useNAT);
        v.StaticField("_useIP", &NATUtil::_useIP);
        v.StaticField("urlList", &NATUtil::urlList);
        v.StaticField("ipList", &NATUtil::ipList);
        v.StaticField("specUrlList", &NATUtil::specUrlList);
        v.StaticField("specIPList", &NATUtil::specIPList);
        v.StaticField("specUrlName", &NATUtil::specUrlName);
        // Lua only sets the receiver of probe reports: reading it gives nil.
        v.StaticProperty("refreshCallback", +[] { return RefreshCallback{}; },
                         +[](RefreshCallback callback) { refreshCallback = std::move(callback); });
        v.StaticMethod("UseIP", &NATUtil::UseIP);
        v.StaticMethod("RefreshSpec", &NATUtil::RefreshSpec);
        v.StaticMethod("StartPingSpec", &NATUtil::StartPingSpec);
        v.StaticMethod("SetDelaySpec", &NATUtil::SetDelaySpec);
        v.StaticMethod("GetDelaySpec", &NATUtil::GetDelaySpec);
    }
};

}  // namespace startup

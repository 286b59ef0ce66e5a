#include "startup/NATUtil.h"

#include <stdexcept>

#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "startup/WebTextRequest.h"

namespace startup {

bool NATUtil::useNAT = true;
bool NATUtil::_useIP = false;

// Deployment data: the maker's hosts and their fixed addresses, by position.
std::vector<std::string> NATUtil::urlList = {
    "vq.larkvane.com",       "nat01.larkvane.com", "nat02.larkvane.com", "nat03.larkvane.com",
    "nat04.larkvane.com",    "nat05.larkvane.com", "nat06.larkvane.com", "nat07.larkvane.com",
    "nat08.larkvane.com",    "nat09.larkvane.com", "nat10.larkvane.com", "nat11.larkvane.com",
    "nat12.larkvane.com",    "nat13.larkvane.com", "nat14.larkvane.com", "nat15.larkvane.com",
};
std::vector<std::string> NATUtil::ipList = {
    "203.0.113.100", "203.0.113.101", "203.0.113.102", "203.0.113.103", "203.0.113.104", "203.0.113.105",
    "203.0.113.106", "203.0.113.107", "203.0.113.108", "203.0.113.109", "203.0.113.110", "203.0.113.111",
    "203.0.113.112", "203.0.113.113", "203.0.113.114", "203.0.113.115",
};

// Reports are routed by the first entry the URL contains, so no entry may be part of another
// (the addresses all have three-digit last parts). The russia and dubai rows name one relay.
std::vector<std::string> NATUtil::specUrlList = {
    "vqsmart.awsglobalaccelerator.com",  // the cloud provider's anycast accelerator
    "us-west.nat.larkvane.com",
    "cn.nat.larkvane.cn",
    "ru.nat.larkvane.com",
    "us-east.nat.larkvane.com",
    "kr.nat.larkvane.com",
    "uk.nat.larkvane.com",
    "ru.nat.larkvane.com",
    "sg.nat.larkvane.com",
};
std::vector<std::string> NATUtil::specIPList = {
    "198.51.100.101", "198.51.100.111", "cn.nat.larkvane.cn", "198.51.100.113", "198.51.100.114",
    "198.51.100.115", "198.51.100.116", "198.51.100.113", "198.51.100.118",
};
std::vector<std::string> NATUtil::specUrlName = {
    "base_node_smart", "base_node_us_west", "base_node_china",  "base_node_russia",    "base_node_us_east",
    "base_node_korea", "base_node_london",  "base_node_dubai", "base_node_singapore",
};
NATUtil::RefreshCallback NATUtil::refreshCallback;
int NATUtil::probePort = 12999;

std::string NATUtil::ProbeUrl(const std::string& host) {
    return "http://" + host + ":" + std::to_string(probePort) + kProbePath;
}

void NATUtil::RefreshSpec(RefreshCallback callback) {
    refreshCallback = std::move(callback);
    StartPingSpec();
}

void NATUtil::StartPingSpec() {
    const float t0 = engine::Time::realtimeSinceStartup();
    auto failed = [](WebTextRequest* r) { SetDelaySpec(r->url, kNoDelay); };
    for (size_t i = 0; i < specUrlList.size(); ++i) {
        const std::string& host = _useIP && i < specIPList.size() ? specIPList[i] : specUrlList[i];
        // Two requests one after the other; half their time from the start of the pass is the delay.
        WebTextRequest::Request(
            ProbeUrl(host),
            [t0, failed](WebTextRequest* first) {
                WebTextRequest::Request(
                    first->url,
                    [t0](WebTextRequest* second) {
                        SetDelaySpec(second->url, (engine::Time::realtimeSinceStartup() - t0) * 0.5f);
                    },
                    failed, kProbeAttempts);
            },
            failed, kProbeAttempts);
    }
}

void NATUtil::SetDelaySpec(const std::string& reqUrl, float delay) {
    if (!refreshCallback) return;
    for (size_t i = 0; i < specUrlList.size(); ++i) {
        // The first route the URL names wins, host before address (so dubai reports land on russia).
        bool named = reqUrl.find(specUrlList[i]) != std::string::npos ||
                     (i < specIPList.size() && reqUrl.find(specIPList[i]) != std::string::npos);
        if (!named) continue;
        RefreshCallback cb = refreshCallback;
        cb(int(i), delay);
        engine::PlayerPrefs::SetFloat(kDelayKeyPrefix + specUrlList[i], delay);
        return;
    }
}

float NATUtil::GetDelaySpec(int index) {
    if (index < 0 || size_t(index) >= specUrlList.size())
        throw std::out_of_range("NATUtil.GetDelaySpec: no route " + std::to_string(index));
    return engine::PlayerPrefs::GetFloat(kDelayKeyPrefix + specUrlList[size_t(index)], kNoDelay);
}

}  // namespace startup

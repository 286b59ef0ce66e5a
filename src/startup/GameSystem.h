#pragma once
// Device facts for Lua, among them the public IP address learnt by Init.
#include <ctime>
#include <string>

namespace startup {

class GameSystem {
public:
    static std::string _publicIP;
    // A service that answers a plain GET with the caller's IP address as text.
    static std::string publicIPUrl;
    static constexpr int kPublicIPAttempts = 3;

    // Starts the public-IP lookup; a failure changes nothing.
    static void Init();
    static std::string deviceName();
    static std::string deviceModel();
    // "Android", "IOS" or "Unknown".
    static std::string deviceType();
    static std::string carrier();
    static std::string country();
    // "WIFI", "Carrier" or "NONE".
    static std::string networkType();
    // The current UTC time as "yyyy-MM-dd HH:mm:ss".
    static std::string time();
    static std::string publicIP() { return _publicIP; }

    static std::string FormatUtc(std::time_t t);

    template <class V> static void Describe(V& v) {
        v.StaticMethod("Init", &GameSystem::Init);
        v.StaticProperty("deviceName", &GameSystem::deviceName, nullptr);
        v.StaticProperty("deviceModel", &GameSystem::deviceModel, nullptr);
        v.StaticProperty("deviceType", &GameSystem::deviceType, nullptr);
        v.StaticProperty("carrier", &GameSystem::carrier, nullptr);
        v.StaticProperty("country", &GameSystem::country, nullptr);
        v.StaticProperty("networkType", &GameSystem::networkType, nullptr);
        v.StaticProperty("time", &GameSystem::time, nullptr);
        v.StaticProperty("publicIP", &GameSystem::publicIP, nullptr);
    }
};

// A size text and plain access to the settings store for Lua.
class Tools {
public:
    // Whole mebibytes as "<n>M" from 1 MiB on, else whole kibibytes modulo 1024 as "<n>K".
    static std::string fileLengthToString(long long fileLength);
    // The text stored under the key, or empty text.
    static std::string GetSave(const std::string& key);
    static void SetSave(const std::string& key, const std::string& value);

    template <class V> static void Describe(V& v) {
        v.StaticMethod("fileLengthToString", &Tools::fileLengthToString);
        v.StaticMethod("GetSave", &Tools::GetSave);
        v.StaticMethod("SetSave", &Tools::SetSave);
    }
};

// The URL the app was launched with.
class Deeplink {
public:
    static std::string URL();

    template <class V> static void Describe(V& v) { v.StaticProperty("URL", &Deeplink::URL, nullptr); }
};

}  // namespace startup

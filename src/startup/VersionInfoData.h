#pragma once
// The version service's reply. The JSON members carry the field names; members the reply leaves
// out keep the defaults below.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace startup {

// The records are reference objects, as the scripts that read and fill them expect: Lua holds
// the host's record, never a copy (the binding copies only non-polymorphic classes).
class ReplyRecord {
public:
    virtual ~ReplyRecord() = default;
};

// One bundle of a group.
class AssetBundleSubData : public ReplyRecord {
public:
    std::string name;
    std::vector<std::string> urls;
    int filelength = 1;  // bytes, for progress and size texts
    int version = 0;     // cache version, taken only for scene bundles

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("name", &AssetBundleSubData::name);
        v.Field("urls", &AssetBundleSubData::urls);
        v.Field("filelength", &AssetBundleSubData::filelength);
        v.Field("version", &AssetBundleSubData::version);
    }
};

// One bundle group: its manifest bundle's cache version and URLs, and its bundles.
class AssetBundleData : public ReplyRecord {
public:
    std::string name;
    int version = 0;
    std::vector<std::string> urls;
    std::vector<AssetBundleSubData> resources;

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("name", &AssetBundleData::name);
        v.Field("version", &AssetBundleData::version);
        v.Field("urls", &AssetBundleData::urls);
        v.Field("resources", &AssetBundleData::resources);
    }
};

// One game server, for Lua.
class ServerInfoSubData : public ReplyRecord {
public:
    int serverId = 0;
    std::string packageId;
    std::string serverHost;
    int serverPort = 0;
    bool defaultServer = false;
    int serverState = 1;
    std::string stateInfo;
    std::string serverName;
    int serverTag = 0;

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("serverId", &ServerInfoSubData::serverId);
        v.Field("packageId", &ServerInfoSubData::packageId);
        v.Field("serverHost", &ServerInfoSubData::serverHost);
        v.Field("serverPort", &ServerInfoSubData::serverPort);
        v.Field("defaultServer", &ServerInfoSubData::defaultServer);
        v.Field("serverState", &ServerInfoSubData::serverState);
        v.Field("stateInfo", &ServerInfoSubData::stateInfo);
        v.Field("serverName", &ServerInfoSubData::serverName);
        v.Field("serverTag", &ServerInfoSubData::serverTag);
    }
};

class VersionInfoDetailData : public ReplyRecord {
public:
    int serverCode = 1;  // 0: maintenance; -1: player blocked
    std::string serverMsg;
    std::string serverUrl;  // 10 or more characters: a special server to ask instead
    bool hasUpdate = false;
    bool forceUpdate = false;
    std::vector<std::string> urls;  // the first is the store page of a forced update
    std::string releasenotes;
    std::shared_ptr<AssetBundleData> bundleManifest;  // the group "Bundles"
    std::shared_ptr<AssetBundleData> luaManifest;     // the group "LuaPlugins"
    std::optional<std::vector<std::shared_ptr<ServerInfoSubData>>> serverInfos;

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("serverCode", &VersionInfoDetailData::serverCode);
        v.Field("serverMsg", &VersionInfoDetailData::serverMsg);
        v.Field("serverUrl", &VersionInfoDetailData::serverUrl);
        v.Field("hasUpdate", &VersionInfoDetailData::hasUpdate);
        v.Field("forceUpdate", &VersionInfoDetailData::forceUpdate);
        v.Field("urls", &VersionInfoDetailData::urls);
        v.Field("releasenotes", &VersionInfoDetailData::releasenotes);
        v.Field("bundleManifest", &VersionInfoDetailData::bundleManifest);
        v.Field("luaManifest", &VersionInfoDetailData::luaManifest);
        v.Field("serverInfos", &VersionInfoDetailData::serverInfos);
    }
};

class VersionInfoData : public ReplyRecord {
public:
    int code = 1;
    std::string msg;
    int guid = 10000;
    int serverId = 1;
    int rate = 0;
    int fiveRate = 0;
    std::string ip;
    std::string rateVersion = "0.0.0";
    std::shared_ptr<VersionInfoDetailData> rstInfo;

    // The one reader of the reply. Text that is not JSON, not an object, or holds a member of
    // the wrong kind raises an error that names the member.
    static std::shared_ptr<VersionInfoData> FromJson(const std::string& json);

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("code", &VersionInfoData::code);
        v.Field("msg", &VersionInfoData::msg);
        v.Field("guid", &VersionInfoData::guid);
        v.Field("serverId", &VersionInfoData::serverId);
        v.Field("rate", &VersionInfoData::rate);
        v.Field("fiveRate", &VersionInfoData::fiveRate);
        v.Field("ip", &VersionInfoData::ip);
        v.Field("rateVersion", &VersionInfoData::rateVersion);
        v.Field("rstInfo", &VersionInfoData::rstInfo);
        v.StaticMethod("FromJson", &VersionInfoData::FromJson);
    }
};

}  // namespace startup

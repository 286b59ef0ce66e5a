// The version reply records read from JSON: defaults, member names, kinds and bad text.
#include <gtest/gtest.h>

#include "startup/VersionInfoData.h"

using startup::VersionInfoData;

namespace {

TEST(VersionInfoDataTest, AnEmptyObjectGivesTheDefaults) {
    auto d = VersionInfoData::FromJson("{}");
    ASSERT_TRUE(d);
    // Members that are missing keep their defaults, and those are not all zero: code and serverId
    // start at 1 and guid at 10000. The nested rstInfo stays null, so a reader has to test it
    // before use.
    EXPECT_EQ(d->code, 1);
    EXPECT_EQ(d->msg, "");
    EXPECT_EQ(d->guid, 10000);
    EXPECT_EQ(d->serverId, 1);
    EXPECT_EQ(d->rate, 0);
    EXPECT_EQ(d->fiveRate, 0);
    EXPECT_EQ(d->ip, "");
    EXPECT_EQ(d->rateVersion, "0.0.0");
    EXPECT_EQ(d->rstInfo, nullptr);

    // Nested records are made where the text names them. The empty object in "resources" becomes
    // one entry with defaults of its own, such as a filelength of 1, while luaManifest, which is
    // not mentioned, stays null.
    auto r = VersionInfoData::FromJson(R"({"rstInfo": {"bundleManifest": {"resources": [{}]}}})")->rstInfo;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->serverCode, 1) << "a reply without serverCode goes on";
    EXPECT_EQ(r->serverUrl, "");
    EXPECT_FALSE(r->hasUpdate);
    EXPECT_FALSE(r->forceUpdate);
    EXPECT_TRUE(r->urls.empty());
    EXPECT_EQ(r->luaManifest, nullptr);
    // The server list is optional, so a reply without it can be told from one with an empty list.
    // The plain urls list cannot make that difference.
    EXPECT_FALSE(r->serverInfos.has_value());
    ASSERT_TRUE(r->bundleManifest);
    EXPECT_EQ(r->bundleManifest->version, 0);
    ASSERT_EQ(r->bundleManifest->resources.size(), 1u);
    EXPECT_EQ(r->bundleManifest->resources[0].filelength, 1);
    EXPECT_EQ(r->bundleManifest->resources[0].version, 0);

    auto s = VersionInfoData::FromJson(R"({"rstInfo": {"serverInfos": [{}]}})")->rstInfo->serverInfos;
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->size(), 1u);
    // An entry without a state counts as state 1, not 0.
    EXPECT_EQ((*s)[0]->serverState, 1);
    EXPECT_EQ((*s)[0]->serverPort, 0);
    EXPECT_FALSE((*s)[0]->defaultServer);
}

TEST(VersionInfoDataTest, EveryMemberIsReadByItsName) {
    // The five top-level numbers differ from their defaults and from one another, so a member that
    // is skipped or read under another's name shows up. The unknown member, though it holds an
    // object, has to be passed over without an error.
    auto d = VersionInfoData::FromJson(R"({
        "code": 2, "msg": "ok", "guid": 7, "serverId": 3, "rate": 4, "fiveRate": 5, "ip": "1.2.3.4",
        "rateVersion": "1.2.3", "unknownMember": {"ignored": true},
        "rstInfo": {
            "serverCode": -1, "serverMsg": "m", "serverUrl": "http://special/", "hasUpdate": true,
            "forceUpdate": true, "urls": ["store", "other"], "releasenotes": "notes",
            "bundleManifest": {"name": "Bundles", "version": 12, "urls": ["u1"],
                "resources": [{"name": "level_mine", "urls": ["a", "b"], "filelength": 900, "version": 4}]},
            "luaManifest": {"name": "LuaPlugins", "version": 3, "urls": [], "resources": []},
            "serverInfos": [{"serverId": 9, "packageId": "p", "serverHost": "h", "serverPort": 8000,
                "defaultServer": true, "serverState": 2, "stateInfo": "s", "serverName": "n", "serverTag": 6}]
        }})");
    EXPECT_EQ(d->code, 2);
    EXPECT_EQ(d->msg, "ok");
    EXPECT_EQ(d->guid, 7);
    EXPECT_EQ(d->serverId, 3);
    EXPECT_EQ(d->rate, 4);
    EXPECT_EQ(d->fiveRate, 5);
    EXPECT_EQ(d->ip, "1.2.3.4");
    EXPECT_EQ(d->rateVersion, "1.2.3");
    // The references below point into d, which has to stay alive until the end of the test.
    const auto& r = *d->rstInfo;
    EXPECT_EQ(r.serverCode, -1);
    EXPECT_EQ(r.serverMsg, "m");
    EXPECT_EQ(r.serverUrl, "http://special/");
    EXPECT_TRUE(r.hasUpdate);
    EXPECT_TRUE(r.forceUpdate);
    EXPECT_EQ(r.urls, (std::vector<std::string>{"store", "other"}));
    EXPECT_EQ(r.releasenotes, "notes");
    EXPECT_EQ(r.bundleManifest->name, "Bundles");
    EXPECT_EQ(r.bundleManifest->version, 12);
    EXPECT_EQ(r.bundleManifest->urls, std::vector<std::string>{"u1"});
    const auto& res = r.bundleManifest->resources.at(0);
    EXPECT_EQ(res.name, "level_mine");
    EXPECT_EQ(res.urls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(res.filelength, 900);
    EXPECT_EQ(res.version, 4);
    EXPECT_EQ(r.luaManifest->version, 3);
    // at() throws on an empty list, so a missing entry ends the test instead of reading out of
    // bounds.
    const auto& s = *r.serverInfos->at(0);
    EXPECT_EQ(s.serverId, 9);
    EXPECT_EQ(s.packageId, "p");
    EXPECT_EQ(s.serverHost, "h");
    EXPECT_EQ(s.serverPort, 8000);
    EXPECT_TRUE(s.defaultServer);
    EXPECT_EQ(s.serverState, 2);
    EXPECT_EQ(s.stateInfo, "s");
    EXPECT_EQ(s.serverName, "n");
    EXPECT_EQ(s.serverTag, 6);
}

TEST(VersionInfoDataTest, NullMembersKeepTheirDefaults) {
    // A null is treated like a missing member and not like one of the wrong kind: guid stays 10000
    // and urls stays empty, where a text in their place would be an error.
    auto d = VersionInfoData::FromJson(R"({"guid": null, "rstInfo": {"serverCode": null, "urls": null}})");
    EXPECT_EQ(d->guid, 10000);
    EXPECT_EQ(d->rstInfo->serverCode, 1);
    EXPECT_TRUE(d->rstInfo->urls.empty());
    // The same holds for a whole record, which stays a null pointer.
    EXPECT_EQ(VersionInfoData::FromJson(R"({"rstInfo": null})")->rstInfo, nullptr);
}

TEST(VersionInfoDataTest, BadTextOrAMemberOfTheWrongKindIsAnErrorNamingIt) {
    // The message gives the path from the root to the bad member, with list positions counted from
    // 0, so the 2 in ["a", 2] is reported as urls[1]. Nothing is converted: "1" is no number and 1
    // is no truth value. 4294967296 is 2 to the 32nd, which would wrap to 0 if it were cut to 32
    // bits, so it is refused. An empty text is bad JSON, unlike "{}".
    struct Case {
        const char* json;
        const char* mentions;
    } cases[] = {
        {"not json", "not JSON"},
        {"", "not JSON"},
        {"[1, 2]", "VersionInfoData: an object expected"},
        {R"({"code": "1"})", "VersionInfoData.code: a whole number expected"},
        {R"({"code": 1.5})", "VersionInfoData.code"},
        {R"({"code": 4294967296})", "out of range"},
        {R"({"rstInfo": "x"})", "VersionInfoData.rstInfo: an object expected"},
        {R"({"rstInfo": {"forceUpdate": 1}})", "VersionInfoData.rstInfo.forceUpdate: true or false expected"},
        {R"({"rstInfo": {"urls": "store"}})", "VersionInfoData.rstInfo.urls: a list expected"},
        {R"({"rstInfo": {"urls": ["a", 2]}})", "VersionInfoData.rstInfo.urls[1]: a text expected"},
        {R"({"rstInfo": {"bundleManifest": {"resources": [{"filelength": "9"}]}}})",
         "VersionInfoData.rstInfo.bundleManifest.resources[0].filelength"},
    };
    for (const auto& c : cases) {
        // Caught by hand because the message matters and not just the throw. ADD_FAILURE does not
        // leave the test, so the remaining rows still run.
        try {
            VersionInfoData::FromJson(c.json);
            ADD_FAILURE() << c.json << " was taken";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.json << ": " << e.what();
        }
    }
}

}  // namespace

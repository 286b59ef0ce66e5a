// Sign-in through the game service and the social network, link sharing, app events and the
// support desk's user record.
#include "PlatformFixture.h"
#include "java/FacebookSdk.h"
#include "platform/HsUserInfoData.h"

namespace platformtest {
namespace {

using java::FacebookSdk;
using Request = FacebookSdk::Request;

// Java class name under which the recorder fakes results and lists calls.
const std::string kPgs = "com.larkvane.vq.pgs.GooglePlayGame";

// Lua callbacks write what they receive into one list, which the tests read back as text. Requests
// to the social network are answered by a fake SDK with results chosen beforehand.
class AccountsTest : public PlatformTest {
protected:
    // note(tag) builds a callback that appends "tag=message" to got; tostring lets it record a nil
    // too. The check is an EXPECT because fatal assertions cannot be used in a constructor.
    AccountsTest() {
        EXPECT_EQ(Run("got = {} function note(tag) return function(m) got[#got + 1] = tag .. '=' .. tostring(m) end end"),
                  "");
    }
    // Joins all reports so far, so a second report of one request shows as extra text and an empty
    // string means no callback ran.
    std::string Got() { return Eval("table.concat(got, ' ')"); }
    // The three parts of a result are error text, cancelled flag and raw answer. An empty raw
    // answer counts as a failure even with no error and no cancel, which is what Ok("") is for.
    static FacebookSdk::Result Ok(std::string raw = "{\"ok\":true}") { return {"", false, std::move(raw)}; }
    static FacebookSdk::Result Error(std::string text) { return {std::move(text), false, ""}; }
    static FacebookSdk::Result Cancelled() { return {"", true, ""}; }
};

TEST_F(AccountsTest, AGameServiceSignInIsReportedOncePerRequest) {
    rec->SetResult(kPgs, "IsSignedIn", true);
    rec->SetResult(kPgs, "GetID", "g-123456");
    // The fake Java side answers from within SignIn, but the answer is delivered by the next
    // Frame(). This hook stays in place for the second request too.
    rec->OnCall(kPgs, "SignIn", [] { java::PostAnswer("GooglePlayGame", "SignInSucceed", "g-123456"); });
    ASSERT_EQ(Run("GameService.Register(note('ok'), note('failed'))"), "");
    EXPECT_EQ(Got(), "ok=g-123456") << "a player signed in already hears it at once";
    EXPECT_EQ(engine::PlayerPrefs::GetString("GameServiceID"), "") << "the at-once report stores nothing";
    // Delivers the answer to SignIn. It stores the ID but must not call the callback again, since
    // Register has already reported the player.
    Frame();
    EXPECT_EQ(Got(), "ok=g-123456") << "the Java side's answer to the same request is not reported again";
    EXPECT_EQ(engine::PlayerPrefs::GetString("GameServiceID"), "g-123456");

    // A request made while not signed in is reported when the Java side answers, once.
    rec->SetResult(kPgs, "IsSignedIn", false);
    // got starts afresh, so the single entry expected below belongs to this request alone.
    ASSERT_EQ(Run("got = {} GameService.Register(note('ok'), note('failed'))"), "");
    EXPECT_EQ(Got(), "");
    Frame();
    EXPECT_EQ(Got(), "ok=g-123456");
}

TEST_F(AccountsTest, GameServiceFailuresPassUnchangedAndKeepTheStoredId) {
    // An ID is stored first so that a failure that cleared or replaced it would be noticed.
    engine::PlayerPrefs::SetString("GameServiceID", "g-old");
    rec->OnCall(kPgs, "SignIn", [] { java::PostAnswer("GooglePlayGame", "SignInFaileds", "Sign-in cancelled: 13"); });
    ASSERT_EQ(Run("GameService.Register(note('ok'), note('failed'))"), "");
    // The state is asked before the sign-in starts, and GetID is not called for a player who is
    // not signed in.
    EXPECT_EQ(JavaCalls(), (std::vector<std::string>{kPgs + ".IsSignedIn()", kPgs + ".SignIn(" + kActivity + ")"}));
    EXPECT_EQ(Got(), "") << "not signed in: nothing until the Java side answers";
    Frame();
    EXPECT_EQ(Got(), "failed=Sign-in cancelled: 13");
    EXPECT_EQ(engine::PlayerPrefs::GetString("GameServiceID"), "g-old");
}

TEST_F(AccountsTest, ReadSignInFlows) {
    FacebookSdk::SetSignInUser("fb-1");
    // Not signed in: a read sign-in with "public_profile" and "email", then a token refresh.
    FacebookSdk::QueueResult(Request::LogInRead, Ok());
    // A full read sign-in uses up two results, one for the sign-in and one for the refresh. The
    // callback runs after the second.
    FacebookSdk::QueueResult(Request::RefreshToken, Ok());
    ASSERT_EQ(Run("FacebookUtil.Login(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "end=fb-1");
    EXPECT_EQ(FacebookSdk::Calls(),
              (std::vector<std::string>{"LogInWithReadPermissions(public_profile,email)", "RefreshCurrentAccessToken"}));
    // loginType is 1 after a read sign-in and 2 after a publish sign-in; the failure tests see 0
    // when neither has succeeded.
    EXPECT_EQ(platform::FacebookUtil::loginType, 1);
    EXPECT_EQ(Eval("FacebookUtil.IsLoggedIn"), "true");

    // Signed in with read permissions: only the refresh, then the user id, once.
    FacebookSdk::QueueResult(Request::RefreshToken, Ok());
    ASSERT_EQ(Run("got = {} FacebookUtil.Login(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "end=fb-1");
    EXPECT_EQ(FacebookSdk::Calls().back(), "RefreshCurrentAccessToken");
    // Calls() keeps growing through the test: two from the first sign-in and one refresh from this
    // one.
    EXPECT_EQ(FacebookSdk::Calls().size(), 3u);

    // Signed in to publish: signed out first, then the read sign-in.
    platform::FacebookUtil::loginType = 2;
    // loginType was set to 2 by hand while the SDK is still signed in, which is enough to make
    // Login sign out first.
    FacebookSdk::QueueResult(Request::LogInRead, Ok());
    FacebookSdk::QueueResult(Request::RefreshToken, Ok());
    ASSERT_EQ(Run("got = {} FacebookUtil.Login(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "end=fb-1");
    // Skips the three calls made by the first two sign-ins.
    EXPECT_EQ(std::vector<std::string>(FacebookSdk::Calls().begin() + 3, FacebookSdk::Calls().end()),
              (std::vector<std::string>{"LogOut", "LogInWithReadPermissions(public_profile,email)",
                                        "RefreshCurrentAccessToken"}));
}

TEST_F(AccountsTest, ReadSignInFailures) {
    // No value stands for an SDK that hands back no result at all. Cases without an error text of
    // their own are reported as "Failed" or "Cancelled".
    struct Case {
        std::optional<FacebookSdk::Result> result;
        std::string reported;
    } cases[] = {
        {std::nullopt, "failed=Failed"},
        {Error("network down"), "failed=network down"},
        {Cancelled(), "failed=Cancelled"},
        {Ok(""), "failed=Failed"},
    };
    for (auto& c : cases) {
        // No refresh result is queued, because a sign-in that fails must end before the refresh.
        FacebookSdk::QueueResult(Request::LogInRead, c.result);
        ASSERT_EQ(Run("got = {} FacebookUtil.Login(note('end'), note('failed'))"), "");
        EXPECT_EQ(Got(), c.reported);
        EXPECT_EQ(platform::FacebookUtil::loginType, 0) << "only loginType changes, and only on success";
    }
}

TEST_F(AccountsTest, ATokenRefreshThatFailsOrLeavesNoTokenIsAFailedSignIn) {
    // tokenAfter is the user id found once the refresh is done: no value means no token, and an
    // empty id is refused as well. A refresh that succeeds is therefore not enough by itself.
    struct Case {
        std::optional<FacebookSdk::Result> refresh;
        std::optional<std::string> tokenAfter;
        std::string reported;
    } cases[] = {
        {Error("token expired"), "fb-1", "failed=token expired"},
        {std::nullopt, "fb-1", "failed=Failed"},
        {Ok(), std::nullopt, "failed=Failed"},
        {Ok(), "", "failed=Failed"},
        {Ok(), "fb-1", "end=fb-1"},
    };
    for (auto& c : cases) {
        // Signed in with read permissions already: the refresh decides.
        platform::FacebookUtil::loginType = 1;
        // With loginType 1 and the SDK signed in, Login goes straight to the refresh, so that is
        // the only result queued.
        FacebookSdk::SetSignedIn(true, c.tokenAfter);
        FacebookSdk::QueueResult(Request::RefreshToken, c.refresh);
        ASSERT_EQ(Run("got = {} FacebookUtil.Login(note('end'), note('failed'))"), "");
        EXPECT_EQ(Got(), c.reported);
    }
    // The same after a fresh sign-in whose refresh fails.
    FacebookSdk::SetSignedIn(false, std::nullopt);
    platform::FacebookUtil::loginType = 0;
    // Both steps run here: the sign-in succeeds, and the error of the refresh is what the caller
    // hears.
    FacebookSdk::QueueResult(Request::LogInRead, Ok());
    FacebookSdk::QueueResult(Request::RefreshToken, Error("refresh refused"));
    ASSERT_EQ(Run("got = {} FacebookUtil.Login(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "failed=refresh refused");
}

TEST_F(AccountsTest, ASignInWaitsForTheSdk) {
    // Held requests stay open until Answer is called, which lets the test look between the two
    // steps.
    FacebookSdk::HoldRequests(true);
    ASSERT_EQ(Run("FacebookUtil.Login(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "");
    ASSERT_TRUE(FacebookSdk::Answer(Request::LogInRead, Ok()));
    EXPECT_EQ(Got(), "") << "still waiting for the token refresh";
    // Being able to answer the refresh shows that the sign-in's answer started it.
    ASSERT_TRUE(FacebookSdk::Answer(Request::RefreshToken, Ok()));
    EXPECT_EQ(Got(), "end=fb-user");
}

TEST_F(AccountsTest, PublishSignInFlows) {
    FacebookSdk::QueueResult(Request::LogInPublish, Ok());
    ASSERT_EQ(Run("FacebookUtil.LoginForPublish(note('end'), note('failed'))"), "");
    // A publish sign-in reports an empty message rather than a user id, and makes no token
    // refresh.
    EXPECT_EQ(Got(), "end=");
    EXPECT_EQ(FacebookSdk::Calls(), std::vector<std::string>{"LogInWithPublishPermissions(publish_actions)"});
    EXPECT_EQ(platform::FacebookUtil::loginType, 2);
    EXPECT_EQ(Eval("FacebookUtil.IsLoggedIn"), "false") << "signed in, but not with read permissions";

    ASSERT_EQ(Run("got = {} FacebookUtil.LoginForPublish(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "end=") << "already signed in to publish: at once";
    EXPECT_EQ(FacebookSdk::Calls().size(), 1u);

    // Signed in to read: signed out, then the publish sign-in; failures as for reading.
    platform::FacebookUtil::loginType = 1;
    // loginType is 1 again although the SDK was signed in to publish; the mismatch with the
    // request is what brings the sign-out.
    FacebookSdk::QueueResult(Request::LogInPublish, Cancelled());
    ASSERT_EQ(Run("got = {} FacebookUtil.LoginForPublish(note('end'), note('failed'))"), "");
    EXPECT_EQ(Got(), "failed=Cancelled");
    // Index 0 is the first publish sign-in, so the sign-out is the next call made.
    EXPECT_EQ(FacebookSdk::Calls()[1], "LogOut");
    // No result, an error with text, and an empty raw answer. Only the second has a text to pass
    // on; the other two give "Failed".
    for (auto r : {std::optional<FacebookSdk::Result>{}, std::optional(Error("no")), std::optional(Ok(""))}) {
        FacebookSdk::QueueResult(Request::LogInPublish, r);
        ASSERT_EQ(Run("got = {} FacebookUtil.LoginForPublish(note('end'), note('failed'))"), "");
        EXPECT_EQ(Got(), r && !r->error.empty() ? "failed=no" : "failed=Failed");
    }
    ASSERT_EQ(Run("FacebookUtil.LogOut()"), "");
    EXPECT_EQ(FacebookSdk::Calls().back(), "LogOut");
    EXPECT_EQ(platform::FacebookUtil::loginType, 1) << "signing out keeps loginType";
}

TEST_F(AccountsTest, ShareGame) {
    // shared is the call the SDK must see, and reported is what Lua hears. The two are
    // independent: a bad link is replaced by none and the share goes on, while the outcome depends
    // on the result alone. "::::::" is long enough but has no scheme, and a scheme may not begin
    // with a digit.
    struct Case {
        std::string contentUrl, imageUrl;
        std::optional<FacebookSdk::Result> result;
        std::string shared, reported;
    } cases[] = {
        {"http://vq.example/g", "http://vq.example/i.png", Ok(),
         "ShareLink(http://vq.example/g, T, D, http://vq.example/i.png)", "shared=nil"},
        // Four characters are no link; five are read as one.
        {"a:bc", "x:y/z", Ok(), "ShareLink(none, T, D, x:y/z)", "shared=nil"},
        // A text that is not a link is shared as none rather than failing the share.
        {"not a link", "http://", Ok(), "ShareLink(none, T, D, none)", "shared=nil"},
        {"::::::", "1http://x", Ok(), "ShareLink(none, T, D, none)", "shared=nil"},
        {"", "", std::nullopt, "ShareLink(none, T, D, none)", "failed=Failed"},
        {"", "", Error("quota"), "ShareLink(none, T, D, none)", "failed=quota"},
        {"", "", Cancelled(), "ShareLink(none, T, D, none)", "failed=Cancelled"},
        {"", "", Ok(""), "ShareLink(none, T, D, none)", "failed=Failed"},
    };
    for (auto& c : cases) {
        FacebookSdk::QueueResult(Request::ShareLink, c.result);
        // The success callback writes a fixed text, so "shared=nil" only shows that it ran. The
        // values are pasted into single-quoted Lua strings, so the table must not hold quotes or
        // backslashes.
        ASSERT_EQ(Run("got = {} FacebookUtil.ShareGame(function() got[#got + 1] = 'shared=nil' end, note('failed'), '" +
                      c.contentUrl + "', 'T', 'D', '" + c.imageUrl + "')"),
                  "");
        EXPECT_EQ(FacebookSdk::Calls().back(), c.shared);
        EXPECT_EQ(Got(), c.reported) << c.contentUrl;
    }
}

TEST_F(AccountsTest, LogEvent) {
    // Arguments are the event name, a value, then comma-separated keys and values paired by
    // position. A value of 0 and an empty key list are both logged as none. In 'a,b,a' with
    // '1,2,3,4', a is first 1 and then 3, and the 4 has no key and is dropped. An empty key, as in
    // 'a,,b', is kept.
    struct Case {
        std::string lua, logged;
    } cases[] = {
        {"FacebookUtil.LogEvent('open', 0, '', '')", "LogAppEvent(open, none, none)"},
        {"FacebookUtil.LogEvent('buy', 0.5, 'sku,count', 'gem1,3')", "LogAppEvent(buy, 0.5, {count=3,sku=gem1})"},
        {"FacebookUtil.LogEvent('e', 0, 'a,,b', '1,2,3')", "LogAppEvent(e, none, {=2,a=1,b=3})"},
        // Fewer values than keys: the missing ones are empty; a repeated key: the last one holds.
        {"FacebookUtil.LogEvent('e', 0, 'a,b,c', '1')", "LogAppEvent(e, none, {a=1,b=,c=})"},
        {"FacebookUtil.LogEvent('e', 0, 'a,b,a', '1,2,3,4')", "LogAppEvent(e, none, {a=3,b=2})"},
        {"FacebookUtil.LogEvent('e', 2, 'a', '')", "LogAppEvent(e, 2, {a=})"},
    };
    for (auto& c : cases) {
        ASSERT_EQ(Run(c.lua), "") << c.lua;
        EXPECT_EQ(FacebookSdk::Calls().back(), c.logged) << c.lua;
    }
}

TEST(HsUserInfoData, MapsByNameAndFallsBackToDefaults) {
    // This test has no fixture, so it captures the log itself.
    engine::LogCapture log;
    // Echo is a global setting, turned off for the expected errors and back on at the end. The
    // checks in between are non-fatal, so a failed one does not skip that.
    engine::Debug::SetEcho(false);
    auto d = platform::HsUserInfoData::FromJson(
        R"({"uid": "u1", "serverid": "s9", "level": "12", "tag": "paid_1", "paidValue": 4.99, "name": "Ann"})");
    EXPECT_EQ(d.uid + "|" + d.serverid + "|" + d.level + "|" + d.tag + "|" + d.name, "u1|s9|12|paid_1|Ann");
    EXPECT_DOUBLE_EQ(d.paidValue, 4.99);
    // Unknown names are ignored and missing ones keep their defaults, neither of which logs an
    // error.
    auto partial = platform::HsUserInfoData::FromJson(R"({"uid": "u2", "extra": 1})");
    EXPECT_EQ(partial.uid, "u2");
    EXPECT_EQ(partial.level, "");
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

    // Broken text, an array instead of an object, and a number where a string is needed. Each
    // gives a record of defaults, not an exception.
    for (const char* bad : {"not json", "[1, 2]", R"({"uid": 5})"}) {
        // Cleared for each input so that the count below means one error per bad text.
        log.Clear();
        auto e = platform::HsUserInfoData::FromJson(bad);
        EXPECT_EQ(e.uid + e.serverid + e.level + e.tag + e.name, "") << bad;
        EXPECT_EQ(e.paidValue, 0) << bad;
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << bad;
    }
    engine::Debug::SetEcho(true);
}

}  // namespace
}  // namespace platformtest

// The social SDK stand-in answers as scripted: a queued result at once, a held request when the
// test answers it, and "not available" otherwise; a successful sign-in signs the scripted user in.
#include <gtest/gtest.h>

#include "java/FacebookSdk.h"

namespace {

using java::FacebookSdk;
using Request = FacebookSdk::Request;

class FacebookSdkTest : public ::testing::Test {
protected:
    FacebookSdkTest() { FacebookSdk::Reset(); }
    ~FacebookSdkTest() override { FacebookSdk::Reset(); }
};

TEST_F(FacebookSdkTest, RequestsAnswerAsScripted) {
    std::vector<std::string> got;
    auto note = [&](const std::optional<FacebookSdk::Result>& r) {
        // The order of the tests matters: a result with both an error and raw text is noted as its
        // error.
        got.push_back(!r ? "none" : r->cancelled ? "cancelled" : !r->error.empty() ? r->error : r->rawResult);
    };
    FacebookSdk::LogInWithReadPermissions({"public_profile", "email"}, note);
    // The callback has already run when the request returns, so got is not empty here.
    EXPECT_EQ(got.back(), FacebookSdk::kNotAvailable);
    EXPECT_FALSE(FacebookSdk::IsLoggedIn());

    FacebookSdk::SetSignInUser("fb-7");
    // The empty error and false for cancelled make this a success, which is what signs in fb-7.
    FacebookSdk::QueueResult(Request::LogInRead, FacebookSdk::Result{"", false, "{\"ok\":1}"});
    FacebookSdk::LogInWithReadPermissions({"public_profile"}, note);
    EXPECT_EQ(got.back(), "{\"ok\":1}");
    EXPECT_TRUE(FacebookSdk::IsLoggedIn());
    EXPECT_EQ(FacebookSdk::CurrentAccessTokenUserId(), "fb-7");

    FacebookSdk::HoldRequests(true);
    FacebookSdk::ShareLink(std::nullopt, "t", "d", "http://p", note);
    // Still the two sign-in answers; the held share has not called back.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(FacebookSdk::Waiting(Request::ShareLink), 1u);
    EXPECT_TRUE(FacebookSdk::Answer(Request::ShareLink, std::nullopt));
    EXPECT_EQ(got.back(), "none");
    // The first Answer used up the only waiting share, so nothing is left to answer.
    EXPECT_FALSE(FacebookSdk::Answer(Request::ShareLink, std::nullopt));

    FacebookSdk::LogOut();
    EXPECT_FALSE(FacebookSdk::IsLoggedIn());
    EXPECT_EQ(FacebookSdk::CurrentAccessTokenUserId(), std::nullopt);
    FacebookSdk::LogAppEvent("buy", 0.5f, FacebookSdk::Parameters{{"b", "2"}, {"a", "1"}});
    // Requests are listed whatever their answer was. A missing link prints as none, and the
    // parameters come out by key, a before b.
    EXPECT_EQ(FacebookSdk::Calls(), (std::vector<std::string>{
                                        "LogInWithReadPermissions(public_profile,email)",
                                        "LogInWithReadPermissions(public_profile)",
                                        "ShareLink(none, t, d, http://p)",
                                        "LogOut",
                                        "LogAppEvent(buy, 0.5, {a=1,b=2})",
                                    }));
}

}  // namespace

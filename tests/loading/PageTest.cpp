// The loading page on the example app's first scene against the local server: consent, the
// status lines of a fresh and a cached run, the failure dialogs with their retry, the back key,
// sign-in and the route chooser.
#include "PageFixture.h"
#include "ui/UiTerminal.h"
#include "ui/UiLua.h"
#include "loading/LoadingLua.h"
#include "luabind/Luabind.h"
#include "luahost/BindLists.h"
#include "loading/LoginNATDialog.h"
#include "platform/GameService.h"
#include "startup/NATUtil.h"
#include "startup/WebURLUtil.h"
#include "engine/BundleCache.h"
#include "support/LuaChunk.h"

namespace loadingtest {
namespace {

// Both runs share one fixture, so their order matters. The first fetches from the local server and
// fills the download cache, and the second can only report "Loading" in place of "Downloading"
// because the first went through to the end.
TEST_F(PageTest, AFreshRunTypesItsStagesThenACachedRunFindsEverythingInTheCache) {
    FirstLoadingPage* p = Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(LabelText("FirstLoadingPage/Version"), "Ver 1.0.0") << "the app's version name";
    EXPECT_EQ(LabelText("FirstLoadingPage/Route/Label"), "Smart route") << "stored route 0";
    EXPECT_FALSE(Active("FirstLoadingPage/PrivacyDialog")) << "consent given before";
    // RunUpdate being true says only that the run came to an end. The failure tests below get true
    // from it as well, with a dialog showing, so success is read from LauncherActive, and the
    // dialog's text is printed if that check fails.
    ASSERT_TRUE(RunUpdate());
    ASSERT_TRUE(LauncherActive()) << DialogShows();
    // The frames add up to 300 * 0.01 = 3 simulated seconds. Texts read before the typing has
    // ended could be cut off.
    Frames(300, 0.01);  // every line typed to its end
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "00001: Connecting to the server...");
    // The download lines end with the total size of what their stage fetched.
    std::string bundles = "00002: Downloading game content... 100% of ", lua = "00003: Downloading the game... 100% of ";
    // The size at the end depends on what the server holds, so only the fixed beginning is
    // compared. The two length checks that follow make sure that something stands after "of ".
    EXPECT_EQ(lines[1].substr(0, bundles.size()), bundles);
    EXPECT_EQ(lines[2].substr(0, lua.size()), lua);
    EXPECT_GT(lines[1].size(), bundles.size());
    EXPECT_GT(lines[2].size(), lua.size());
    // Each older line fades by 0.85 per newer one.
    auto colour = [](const std::string& name) {
        return Find("FirstLoadingPage/Lines/" + name)->GetComponent<uikit::UILabel>()->color();
    };
    // Only the line that was newest fades when a line is added.
    EXPECT_FLOAT_EQ(colour("00001").a, 0.85f);
    EXPECT_FLOAT_EQ(colour("00002").g, 0.85f);
    EXPECT_FLOAT_EQ(colour("00003").r, 1.0f);
    EXPECT_FALSE(startup::NATUtil::useNAT) << "a dev build uses no relay";
    // The cursor block sits at the end of the newest line.
    Frame(0.002);
    auto* last = Find("FirstLoadingPage/Lines/00003")->GetComponent<uikit::UILabel>();
    // The printed width is in the label's own units while the positions are in world space, hence
    // the factor of the page's lossyScale. The extra frame before this lets the block catch up
    // with the finished text.
    EXPECT_NEAR(Find("FirstLoadingPage/Block")->transform()->position().x,
                last->transform()->position().x + last->printedSize().x * Find("FirstLoadingPage")->transform()->lossyScale().x,
                1e-3);

    // The first scene again, as on the next start: everything is in the download cache.
    size_t fetched = server->bundlePaths().size();
    // Loading the scene directly brings a new page within the same process. The server's request
    // count was taken just before, so anything this second run fetches would show as a difference
    // at the end.
    engine::SceneManager::LoadSceneNow("Start");
    Frame(0.002);
    ASSERT_TRUE(RunUpdate());
    ASSERT_TRUE(LauncherActive()) << DialogShows();
    Frames(300, 0.01);
    // The numbers start at 00001 again, so the counter belongs to the page and not to the process.
    // A stage that fetched nothing also shows no total size, which is why these lines can be
    // compared whole.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"00001: Connecting to the server...",
                                                 "00002: Loading game content... 100%",
                                                 "00003: Loading the game... 100%"}));
    EXPECT_EQ(server->bundlePaths().size(), fetched) << "nothing fetched again";
}

TEST_F(PageTest, LuaReportsItsLoadingOnThePageAndSwitchesToItsScene) {
    FirstLoadingPage* p = Open();
    ASSERT_TRUE(RunUpdate() && LauncherActive());
    p->LoadProfile(0.5f);
    TypingDone();
    p->LoadProfile(0.5f);
    EXPECT_EQ(Lines().back(), "00004: Loading your profile... 50%");
    bool called = false;
    // Keeps the page through the switch to Home. Without this the scene change itself could remove
    // it, and the last check would no longer show that the page destroys itself.
    engine::Object::DontDestroyOnLoad(p->gameObject());
    p->LoadEnd([&] { called = true; }, "Home");
    ASSERT_TRUE(FramesUntil([&] { return called; }, 60, 0.002));
    EXPECT_TRUE(Find("UI Root/Play")) << "the next scene";
    // The callback may run before the page is gone, so one more frame passes before INSTANCE is
    // expected to be empty.
    Frame(0.002);
    EXPECT_FALSE(FirstLoadingPage::INSTANCE.Get()) << "the page destroyed itself";
}

TEST_F(PageTest, StatusLinesHoldTheirTextWhileTypingAndRoundHalvesToEven) {
    FirstLoadingPage* p = Open(false);  // the consent form waits: no update runs
    ASSERT_TRUE(p);
    p->UpdateCallback("LoadBundle", 0.2f, "");
    // This progress arrives while the typewriter still holds the lock, so the label must not jump
    // to 50%. Only the completed 1.0 below breaks through: it stops the typing and writes the
    // whole text at once.
    p->UpdateCallback("LoadBundle", 0.5f, "");
    Frame(0.002);
    auto* line = p->currentLabel.Get();
    ASSERT_TRUE(line);
    EXPECT_TRUE(p->lockedText);
    EXPECT_NE(line->text(), "Loading game content... 50%") << "typing, not written";
    p->UpdateCallback("LoadBundle", 1.0f, "");
    EXPECT_EQ(line->text(), "Loading game content... 100%");
    // Two simulated seconds are enough for a typewriter that was still running to overwrite the
    // text with its older one, which would show up here.
    Frames(200, 0.01);
    EXPECT_EQ(line->text(), "Loading game content... 100%") << "the stopped typing does not come back";
    EXPECT_TRUE(p->lockedText) << "a stopped typewriter never clears the lock";

    p->UpdateCallback("LoadLua", 0, "");
    Frames(200, 0.01);  // typed to its end
    EXPECT_FALSE(p->lockedText);
    // 0.125 and 0.375 are exact in binary, so they give true halves: 12.5 goes to the even 12 and
    // 37.5 to the even 38. Rounding halves up would show 13 for the first. The other two values
    // are plain cases without a half.
    for (auto [progress, shown] : std::vector<std::pair<float, std::string>>{
             {0.125f, "12"}, {0.375f, "38"}, {0.2f, "20"}, {0.5f, "50"}}) {
        p->UpdateCallback("LoadLua", progress, "");
        EXPECT_EQ(p->currentLabel->text(), "Loading the game... " + shown + "%") << progress;
    }
    // A newer stage's line: the older typing end must not unlock it.
    p->UpdateCallback("DownloadBundle", 0, "");
    p->UpdateCallback("VersionInfo", 0, "");
    p->UpdateCallback("VersionInfo", 0, "");
    p->UpdateCallback("NoSuchStage", 0.5f, "");
    // LoadBundle, LoadLua, DownloadBundle and VersionInfo make the four lines. The second
    // VersionInfo reuses the line of the first, and the unknown tag adds nothing, so index 2 is
    // still the DownloadBundle line numbered 00003.
    EXPECT_EQ(Lines().size(), 4u) << "one line per stage, none for an unknown tag";
    EXPECT_EQ(Lines()[2].substr(0, 5), "00003");
}

TEST_F(PageTest, TheTerminalShowsTheLinesAndDialogsAsAPersonReadsThemAndNumbersTheButtons) {
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(out);
    // Reads back everything written so far. The loop goes on until fread returns 0, which leaves
    // the stream at end of file. C allows a write straight after a read only there, and it makes
    // the next Poll append to the earlier output.
    auto printed = [&] {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
        return text;
    };
    Open(false);
    loading::PageTerminal::Poll(out, false);
    std::string text = printed();
    EXPECT_NE(text.find("[loading] Ver 1.0.0, route Smart route\n[privacy and terms]\n  | Welcome to Vanguard Quest!\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  [1] Decline  [2] Agree      (answer with \"click N\")\n"), std::string::npos) << text;
    // While the dialog shows, the printed number stands for the path of its button, which Press
    // can use directly. Once the dialog is closed the same input comes back unchanged, as checked
    // further down.
    EXPECT_EQ(ui::UiTerminal::Resolve("2"), "FirstLoadingPage/PrivacyDialog/OK");
    Press(ui::UiTerminal::Resolve("2"));
    // Polling inside the predicate lets the terminal see the page between frames, while lines are
    // half typed and stages replace each other. A single Poll at the end would not test how it
    // treats a line that was cut short.
    ASSERT_TRUE(Pump([&] {
        loading::PageTerminal::Poll(out, false);
        return LauncherActive();
    }));
    for (int i = 0; i < 300; ++i) {
        Frame(0.01);
        loading::PageTerminal::Poll(out, false);
    }
    text = printed();
    EXPECT_NE(text.find("[dialog closed]\n"), std::string::npos);
    EXPECT_EQ(ui::UiTerminal::Resolve("2"), "2") << "the number goes with its dialog";
    // Each line once, whole, even the first one, whose display a newer stage cut short.
    size_t at = text.find("  Connecting to the server...\n  Downloading game content... 100% of ");
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("\n  Downloading the game... 100% of ", at), std::string::npos) << text;
    // This is what a fragment of "Connecting to the server..." would look like if the terminal
    // printed a label in the middle of its typing.
    EXPECT_EQ(text.find("  Conn\n"), std::string::npos);
    std::fclose(out);
}

// What Lua sees of the page, its dialog and the start-up singleton.
TEST_F(PageTest, LuaReachesThePageItsDialogAndTheRatingCallback) {
    FirstLoadingPage* p = Open(false);
    luabind::State lua;
    for (auto& e : luahost::EngineBindings()) e.registrar(lua.L());
    // Entries in these two tables may come without a registrar, hence the test before the call.
    // The page, the dialog and GameUtil must be registered before the chunk below names them.
    for (auto* table : {&ui::LuaBindings, &loading::LuaBindings})
        for (auto& e : (*table)())
            if (e.registrar) e.registrar(lua.L());
    auto run = [&](const std::string& code) { return testsupport::RunLua(lua, code); };
    // RunLua returns the text of the error, so an empty string means success. The chunk leaves its
    // results in the globals confirmed, rated and hidden, since its locals are gone by the time
    // the host looks.
    ASSERT_EQ(run(R"(
        local page = FirstLoadingPage.INSTANCE
        page.dialog:ShowConfirm("From Lua", function() confirmed = true end, "Fine")
        page:LoadProfile(0.25)
        GameUtil.countlyRatingCallback = function(msg) rated = msg end
        local ok, v = pcall(function() return page.privacyDialog end)
        hidden = ok and v ~= nil
    )"),
              "");
    EXPECT_EQ(DialogShows(), "From Lua [Fine]");
    Press("FirstLoadingPage/Dialog/Btn2");
    EXPECT_TRUE(lua.GetGlobal("confirmed").As<bool>().value_or(false));
    EXPECT_EQ(p->currentName, "LoadProfile");
    loading::GameUtil::instance->CountlyRating("5 stars");
    EXPECT_EQ(lua.GetGlobal("rated").As<std::string>().value_or(""), "5 stars");
    // The chunk sets hidden to true only if reading privacyDialog worked and gave a value. A
    // raised error and a nil therefore both count as out of Lua's reach.
    EXPECT_FALSE(lua.GetGlobal("hidden").As<bool>().value_or(true)) << "the consent dialog is not Lua's";
    // The callback is a static member holding a Lua function, while the Lua state is local to this
    // test. It is cleared here so that it does not outlive the state it calls into.
    loading::GameUtil::countlyRatingCallback = nullptr;
}

// ---- consent ----

TEST_F(PageTest, TheNewConsentFormDeclinedOffersOnlyAgreeingOrQuitting) {
    Open(false);
    ASSERT_TRUE(Active("FirstLoadingPage/PrivacyDialog"));
    std::string text = loading::PlainText(LabelText("FirstLoadingPage/PrivacyDialog/Scroll/Text"));
    // The greeting has 26 characters, two line breaks follow, and the B that begins the next
    // paragraph makes 29. The comparison thus covers the paragraph break as well as the words.
    EXPECT_EQ(text.substr(0, 29), "Welcome to Vanguard Quest!\n\nB");
    // The spaces around the two names are what PlainText leaves where the links stood. The raw
    // label still holds the link markup, as the next check shows.
    EXPECT_NE(text.find("read our  Terms of Service  and our  Privacy Policy ."), std::string::npos) << text;
    EXPECT_NE(LabelText("FirstLoadingPage/PrivacyDialog/Scroll/Text").find("[url=https://"), std::string::npos);
    EXPECT_NE(text.find("By agreeing you confirm that:\n- you are old enough"), std::string::npos);
    EXPECT_EQ(LabelText("FirstLoadingPage/PrivacyDialog/OK/Text"), "Agree");
    EXPECT_EQ(LabelText("FirstLoadingPage/PrivacyDialog/Cancel/Text"), "Decline");
    EXPECT_FALSE(content::BundleUpdater::instance.Get()) << "no update before consent";

    Press("FirstLoadingPage/PrivacyDialog/Cancel");
    EXPECT_EQ(DialogShows(),
              "You need to agree to the Terms of Service and the Privacy Policy to play. Agree now? [Quit] [Agree]");
    // Quitting shows up here as a log entry and the test goes on running, so the same question can
    // be answered a second time with the other button. In between, nothing may have been stored as
    // consent.
    Press("FirstLoadingPage/Dialog/Btn1");
    EXPECT_TRUE(log.Contains("Quit Vantrel")) << "the left button quits";
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PrivacyStateNew", 0), 0);

    // Agreeing in the question counts as full consent: it stores the new key, closes the question
    // and the form behind it, and lets the update run without a second press on the form.
    Press("FirstLoadingPage/Dialog/Btn2");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PrivacyStateNew", 0), 1);
    EXPECT_FALSE(Active("FirstLoadingPage/PrivacyDialog"));
    EXPECT_EQ(DialogShows(), "<closed>");
    ASSERT_TRUE(RunUpdate());
    EXPECT_TRUE(LauncherActive());
}

TEST_F(PageTest, TheNewFormAgreedStoresConsentForGood) {
    Open(false);
    Press("FirstLoadingPage/PrivacyDialog/OK");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PrivacyStateNew", 0), 1);
    EXPECT_TRUE(content::BundleUpdater::instance.Get() && content::BundleUpdater::instance->isRunning());
}

TEST_F(PageTest, TheOldFormIsANoticeWithOneCentredButtonThatStoresNothing) {
    // PrivacyState set without PrivacyStateNew selects the short notice in place of the full form.
    // It has to be stored before Open, because the page chooses its form as it opens.
    engine::PlayerPrefs::SetInt("PrivacyState", 1);
    Open(false);
    ASSERT_TRUE(Active("FirstLoadingPage/PrivacyDialog"));
    EXPECT_FALSE(Active("FirstLoadingPage/PrivacyDialog/Cancel"));
    // With Cancel hidden, OK moves to the local origin and so stands in the middle rather than in
    // its place beside the other button.
    EXPECT_EQ(Find("FirstLoadingPage/PrivacyDialog/OK")->transform()->localPosition(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(loading::PlainText(LabelText("FirstLoadingPage/PrivacyDialog/Scroll/Text")),
              "We have updated our  Privacy Policy . Please read it before you go on.");
    Press("FirstLoadingPage/PrivacyDialog/OK");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PrivacyStateNew", 0), 0) << "shown again at the next start";
    ASSERT_TRUE(RunUpdate());
    EXPECT_TRUE(LauncherActive());
}

// ---- failures ----

struct FailureCase {
    const char* name;
    // Changes a default Faults in place. Whatever a case does not touch keeps its default, so each
    // case brings exactly one fault.
    std::function<void(localserver::Faults&)> fault;
    std::string shows;  // the dialog, as DialogShows gives it; "*" ends a prefix
};

TEST_F(PageTest, EachFailureShowsItsDialogAndItsRetryRunsTheWholeUpdateAgain) {
    // Shortens the wait for the stalled download case, where the server stops sending and only
    // this timeout ends the run. It must be set before that case starts its update.
    engine::BundleCache::stallTimeout = 0.5f;
    std::vector<FailureCase> cases = {
        {"version service error", [](auto& f) { f.versionStatus = 500; },
         "The server cannot be reached (*"},
        {"maintenance", [](auto& f) { f.serverCode = 0; },
         "The servers are down for maintenance. Please come back a little later. [Contact us] [Retry]"},
        {"blocked", [](auto& f) { f.serverCode = -1; },
         "This account has been blocked. Please contact us if you think this is a mistake. [Contact us] [Retry]"},
        {"download failure", [](auto& f) { f.bundleStatus = 404; }, "The game's content could not be downloaded (*"},
        {"stalled download", [](auto& f) { f.stallAfter = 10; }, "The game's content could not be downloaded (*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The retry at the end of each round succeeds and fills the cache. Without emptying the
        // cache and the group registry, the next round could find its bundles there and never meet
        // the download fault it is meant to test.
        engine::BundleCache::ClearCache();
        content::AssetBundleGroup::ResetRegistry();
        localserver::Faults f;
        c.fault(f);
        server->SetFaults(f);
        Open();
        ASSERT_TRUE(RunUpdate());
        std::string shows = DialogShows();
        if (c.shows.back() == '*') {
            EXPECT_EQ(shows.substr(0, c.shows.size() - 1), c.shows.substr(0, c.shows.size() - 1));
            // "[Contact us]" has 12 characters, the space 1 and "[Retry]" 7, which makes 20. The
            // detail in the middle of the text varies, so only the beginning and the buttons are
            // compared.
            EXPECT_EQ(shows.substr(shows.size() - 20), "[Contact us] [Retry]") << shows;
        } else {
            EXPECT_EQ(shows, c.shows);
        }
        size_t lines = Lines().size();
        // The left button opens support and leaves the dialog open.
        recorder->ClearCalls();
        Press("FirstLoadingPage/Dialog/Btn1");
        bool support = false;
        // The search text leaves out the first letter so that it matches both "Conversation" and
        // "conversation". The calls were cleared just before the press, so a match can only come
        // from this button.
        for (const auto& call : recorder->Calls()) support |= call.Text().find("onversation") != std::string::npos;
        EXPECT_TRUE(support) << "support opened";
        if (!support)
            for (const auto& call : recorder->Calls()) ADD_FAILURE() << call.Text();
        EXPECT_EQ(DialogShows(), shows);
        // Retry with the fault gone: a new run below the old lines, which succeeds.
        server->SetFaults({});
        Press("FirstLoadingPage/Dialog/Btn2");
        EXPECT_EQ(DialogShows(), "<closed>");
        ASSERT_TRUE(RunUpdate());
        EXPECT_TRUE(LauncherActive()) << DialogShows();
        char first[16];
        // The retry keeps the old lines and goes on counting. If the failed run left one line,
        // lines + 1 is 2 and the new line must begin with "00002: C", the C of "Connecting"; its
        // index in the zero-based list is lines itself.
        std::snprintf(first, sizeof first, "%05zu: C", lines + 1);
        EXPECT_EQ(Lines()[lines].substr(0, 8), first) << "the retry starts with a new VersionInfo line";
        EXPECT_GT(Lines().size(), lines + 1);
    }
}

TEST_F(PageTest, AForcedUpdateOpensTheStorePageThenRetries) {
    ServerSettings({{"hasUpdate", true}, {"forceUpdate", true}, {"urls", {"https://store.example/vq"}}});
    Open();
    ASSERT_TRUE(RunUpdate());
    EXPECT_EQ(DialogShows(), "A new version of the game is out. Please update it to go on playing. [Contact us] [Update]");
    // The forced update is withdrawn before the button is pressed. That one press both opens the
    // store page and starts the retry, and with the old settings the retry would only end in the
    // same dialog.
    ServerSettings(nlohmann::json::object());
    Press("FirstLoadingPage/Dialog/Btn2");
    EXPECT_TRUE(log.Contains("Application.OpenURL: https://store.example/vq"));
    ASSERT_TRUE(RunUpdate());
    EXPECT_TRUE(LauncherActive()) << DialogShows();
}

// The support conversation of the failure dialogs' left button: who is asking, by the stored
// account or the device.
TEST_F(PageTest, ContactSupportNamesTheAccountOrElseTheDevice) {
    FirstLoadingPage* p = Open(false);
    // Collects the arguments of each call to one member as a single string. The first argument is
    // skipped, so {x, "String:a", "String:b"} becomes "String:a | String:b".
    auto calls = [&](const std::string& member) {
        std::vector<std::string> out;
        for (const auto& c : recorder->Calls())
            if (c.member == member) {
                std::string args;
                for (size_t i = 1; i < c.args.size(); ++i) args += (i > 1 ? " | " : "") + c.args[i];
                out.push_back(args);
            }
        return out;
    };
    std::string uuid = startup::GameSettings::UUID();
    // The two calls judge the account differently. Login takes the stored ID as it is, while the
    // conversation uses it only with a type set and enough characters: the six of g-1234 do, the
    // five of abcde do not. Longer user info replaces both. If it is not JSON, the login fields
    // are empty and the conversation still gets the raw text.
    struct {
        const char* type;
        const char* id;
        const char* userInfo;
        std::string login, conversation;
    } cases[] = {
        // Five characters are too few: the device speaks, but the login still gets the ID.
        {"fb", "abcde", "", "String:abcde | String:Unknown",
         "String:{\"accountId\":\"" + uuid + "\",\"accountType\":\"uuid\"} | String:paid_0 | String:Network connection"},
        {"android", "g-1234", "", "String:g-1234 | String:Unknown",
         "String:{\"accountId\":\"g-1234\",\"accountType\":\"android\"} | String:paid_0 | String:Network connection"},
        {"", "g-1234", "", "String:g-1234 | String:Unknown",
         "String:{\"accountId\":\"" + uuid + "\",\"accountType\":\"uuid\"} | String:paid_0 | String:Network connection"},
        // Lua's own user info, longer than ten characters, names the player.
        {"fb", "abcdef", R"({"uid":"u-77","name":"Ann"})", "String:u-77 | String:Ann",
         R"(String:{"uid":"u-77","name":"Ann"} | String:paid_0 | String:Network connection)"},
        {"fb", "abcdef", "not json at all", "String: | String:", "String:not json at all | String:paid_0 | String:Network connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.id + "/" + c.userInfo);
        engine::PlayerPrefs::SetString("AccountType", c.type);
        engine::PlayerPrefs::SetString("AccountID", c.id);
        engine::PlayerPrefs::SetString("helpshift_userinfo", c.userInfo);
        recorder->ClearCalls();
        p->ContactGM();
        // Comparing with a list of one also proves that the call was made exactly once, which is
        // why the recorder is cleared in every round.
        EXPECT_EQ(calls("LV_Helpshift_Login"), std::vector<std::string>{c.login});
        EXPECT_EQ(calls("LV_Helpshift_ShowConversation"), std::vector<std::string>{c.conversation});
    }
}

TEST_F(PageTest, AFailureTagOutsideTheTableIsOnlyLogged) {
    FirstLoadingPage* p = Open(false);
    p->FailedCallback("Elsewhere", "broken");
    EXPECT_TRUE(log.Contains("Elsewhere:broken"));
    EXPECT_EQ(DialogShows(), "<closed>");
}

// ---- the back key ----

TEST_F(PageTest, BackOnThePageAsksToQuitAndASecondBackClosesTheQuestion) {
    Open(false);
    Press("FirstLoadingPage/PrivacyDialog/OK");  // consent, the update runs
    Back();
    EXPECT_EQ(DialogShows(), "Do you want to quit the game? [Cancel] [OK]");
    // The question has registered itself as the deep level, so this press goes to it and not to
    // the page. Closing it must also take that level away, or the third press could not ask again.
    Back();
    EXPECT_EQ(DialogShows(), "<closed>");
    Back();
    EXPECT_EQ(DialogShows(), "Do you want to quit the game? [Cancel] [OK]") << "asked again";
    Press("FirstLoadingPage/Dialog/Btn2");
    EXPECT_TRUE(log.Contains("Quit Vantrel"));
}

// The quit question shares the dialog with a failure: closing it must bring the failure and its
// retry back, and leave no stale deep level behind.
TEST_F(PageTest, TheQuitQuestionOverAFailureGivesTheFailureBackHoweverItCloses) {
    server->SetFaults([] {
        localserver::Faults f;
        f.serverCode = 0;
        return f;
    }());
    Open();
    ASSERT_TRUE(RunUpdate());
    std::string failure = DialogShows();
    ASSERT_EQ(failure.substr(0, 16), "The servers are ");

    Back();
    EXPECT_EQ(DialogShows(), "Do you want to quit the game? [Cancel] [OK]");
    // The two dialogs share their buttons: Btn1 is Cancel while the question shows and Contact us
    // once the failure is back. Texts and handlers therefore have to be restored together.
    Press("FirstLoadingPage/Dialog/Btn1");  // Cancel
    EXPECT_EQ(DialogShows(), failure) << "the failure and its retry are back";
    // The dialog object stays active for the failure. A deep level left on it would take the next
    // Back before the page could, and the question would not appear.
    EXPECT_FALSE(FirstLoadingBackUtil::_backCallbackDeep) << "the question's deep level went with it";
    Back();
    EXPECT_EQ(DialogShows(), "Do you want to quit the game? [Cancel] [OK]") << "not the failure closed outright";
    Back();  // the question's own back
    EXPECT_EQ(DialogShows(), failure);

    server->SetFaults({});
    // The comparison of texts above cannot tell whether the handler came back too. Only a real
    // press that leads to a successful run shows that the retry survived two quit questions.
    Press("FirstLoadingPage/Dialog/Btn2");
    ASSERT_TRUE(RunUpdate());
    EXPECT_TRUE(LauncherActive());
}

// One row of the routing table. deepSet says whether a deep callback is registered, deepActive
// whether its object is active. They are separate because a registered level on an inactive object
// must let the page have the key.
struct BackCase {
    const char* name;
    bool enabled, pageActive, deepSet, deepActive;
    std::string calls;  // which callbacks ran
};

TEST(BackRoutingTest, TheDeepLevelGoesFirstThenThePageWhileEnabled) {
    testsupport::TempDir dir;
    engine::AppInfo info;
    info.appFolder = dir.str();
    info.persistentDataPath = dir.str();
    auto clock = std::make_shared<engine::ManualClock>();
    // The engine is declared after the temporary folder and so is destroyed before it, which keeps
    // the folder in place for as long as the engine may use it.
    engine::Engine eng(info, clock);
    std::vector<BackCase> cases = {
        {"page only", true, true, false, false, "page"},
        {"dialog open", true, true, true, true, "deep"},
        {"dialog closed but set", true, true, true, false, "page"},
        {"page inactive, nothing deep", true, false, false, false, ""},
        {"routing off", false, true, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The routing state is static and would carry over from the previous row, whose objects
        // are already destroyed and whose callbacks refer to a string that is gone.
        FirstLoadingBackUtil::Reset();
        auto* pageGo = engine::GameObject::Create("Page");
        auto* deepGo = engine::GameObject::Create("Dialog");
        pageGo->SetActive(c.pageActive);
        deepGo->SetActive(c.deepActive);
        std::string calls;
        FirstLoadingBackUtil::Set("FirstLoadingPage", pageGo, [&](const std::string& n) {
            calls += "page";
            EXPECT_EQ(n, "FirstLoadingPage");
        });
        if (c.deepSet)
            FirstLoadingBackUtil::SetDeep("LoginDialog", deepGo, [&](const std::string& n) {
                calls += "deep";
                EXPECT_EQ(n, "LoginDialog");
            });
        FirstLoadingBackUtil::SetEnable(c.enabled);
        FirstLoadingBackUtil::BackBtnClick();
        EXPECT_EQ(calls, c.calls);
        engine::Object::DestroyImmediate(pageGo);
        engine::Object::DestroyImmediate(deepGo);
    }
    // The last row's callbacks still hold references to locals of the loop, so they are dropped
    // before another test can press the back key.
    FirstLoadingBackUtil::Reset();
}

// ---- sign-in and the route chooser ----

TEST_F(PageTest, SignInWithAShortIdIsRefusedAndAValidOneStartsTheUpdate) {
    FirstLoadingPage* p = Open(false);
    p->GoogleClick();
    ASSERT_TRUE(platform::GameServiceAndroid::successAction);
    // Calling the stored action directly plays the part of the platform's answer. Three characters
    // are refused and nothing is stored, while the six of g-1234 below pass.
    platform::GameServiceAndroid::successAction("abc");
    EXPECT_EQ(DialogShows(), "Error ID [OK]");
    Press("FirstLoadingPage/Dialog/Btn2");
    EXPECT_EQ(engine::PlayerPrefs::GetString("AccountID", ""), "");
    p->GoogleClick();
    platform::GameServiceAndroid::successAction("g-1234");
    EXPECT_EQ(engine::PlayerPrefs::GetString("AccountType", ""), "android");
    EXPECT_EQ(engine::PlayerPrefs::GetString("AccountID", ""), "g-1234");
    // A successful sign-in also records consent under the older key and starts the update, without
    // the waiting consent form being answered.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PrivacyState", 0), 1);
    EXPECT_TRUE(content::BundleUpdater::instance.Get() && content::BundleUpdater::instance->isRunning());

    // A failed sign-in shows the service's message as it came.
    p->GoogleClick();
    platform::GameServiceAndroid::failedAction("No game service here");
    EXPECT_EQ(DialogShows(), "No game service here [OK]");
}

TEST_F(PageTest, GuestSignInNeedsTheConsentBoxTicked) {
    FirstLoadingPage* p = Open(false);
    EXPECT_TRUE(p->isPrivacyChecked) << "the box starts ticked";
    p->PrivacyCheckClick();
    p->GuestClick();
    EXPECT_EQ(DialogShows(), "Please agree to the Terms of Service and the Privacy Policy first. [Agree]");
    // Agreeing here only ticks the box again. It does not resume the sign-in, so GuestClick has to
    // be called once more to reach the guest notice.
    Press("FirstLoadingPage/Dialog/Btn2");
    EXPECT_TRUE(p->isPrivacyChecked);
    p->GuestClick();
    EXPECT_EQ(DialogShows(), "Playing as a guest keeps your progress on this device only. [OK]");
}

TEST(RouteRatingTest, DelaysRateByTheirBounds) {
    struct {
        float delay;
        const char* rating;
    } cases[] = {{0.1f, "state_1"}, {0.55f, "state_1"}, {0.56f, "state_2"}, {0.79f, "state_2"},
                 {0.8f, "state_3"}, {1.5f, "state_3"}, {100.0f, "state_3"}};
    // The rows stand on both sides of each change: 0.55 still rates state_1 and 0.56 state_2, 0.79
    // still rates state_2 and 0.8 already state_3. Shifting a bound or swapping < with <= would
    // break one of them.
    for (auto c : cases) EXPECT_EQ(loading::LoginNATDialog::RatingOf(c.delay), c.rating) << c.delay;
}

TEST_F(PageTest, TheRouteChooserStoresTheChoiceAndHoldsTheBackKeyWhileOpen) {
    FirstLoadingPage* p = Open(false);
    p->NatClick();
    ASSERT_TRUE(Active("FirstLoadingPage/NATDialog"));
    EXPECT_FALSE(FirstLoadingBackUtil::backEnabled);
    EXPECT_EQ(LabelText("FirstLoadingPage/NATDialog/Routes/Route2/Name"), "China");
    EXPECT_EQ(Find("FirstLoadingPage/NATDialog/Routes/Route0/State")->GetComponent<uikit::UISprite>()->spriteName(),
              "state_3")
        << "never measured";
    EXPECT_TRUE(Active("FirstLoadingPage/NATDialog/Routes/Route0/On"));
    // Choosing a route moves the mark from Route0 to Route4. The stored number and the label on
    // the page are checked after OK, which also gives the back key its function again.
    Press("FirstLoadingPage/NATDialog/Routes/Route4");
    EXPECT_TRUE(Active("FirstLoadingPage/NATDialog/Routes/Route4/On"));
    EXPECT_FALSE(Active("FirstLoadingPage/NATDialog/Routes/Route0/On"));
    Back();
    EXPECT_EQ(DialogShows(), "<closed>") << "the back key does nothing while the chooser is open";
    Press("FirstLoadingPage/NATDialog/OK");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("NATSpecRoute", 0), 4);
    EXPECT_EQ(LabelText("FirstLoadingPage/Route/Label"), "US East");
    EXPECT_TRUE(FirstLoadingBackUtil::backEnabled);
}

TEST_F(PageTest, AStoredRouteOutsideTheTableShowsRouteZero) {
    // Stored before Open because the page reads the route for its label as it opens. 42 has no
    // entry in the table, so the label falls back to that of route 0.
    engine::PlayerPrefs::SetInt("NATSpecRoute", 42);
    Open(false);
    EXPECT_EQ(LabelText("FirstLoadingPage/Route/Label"), "Smart route");
}

// ---- test devices ----

TEST_F(PageTest, OnATestDeviceTheServerChooserComesBeforeConsent) {
    // The recorder answers the platform query with true, which is what makes this count as a test
    // device. Both this and the dev address must be in place before the page opens.
    recorder->SetResult(startup::GameSettingsAndroid::kUtilClass, "IsAppInstalled", true);
    startup::WebURLUtil::serverURLDev = "http://127.0.0.1:9/dev/";
    Open(false);
    ASSERT_TRUE(Active("FirstLoadingPage/ModeSelector"));
    EXPECT_FALSE(Active("FirstLoadingPage/PrivacyDialog")) << "consent waits for the chooser";
    EXPECT_EQ(LabelText("FirstLoadingPage/ModeSelector/Mode"), "Default:DEV");
    // 4 wipes the download cache and stays open.
    fs::path cached = engine::BundleCache::Root();
    // The folder stands in for cached content. Its disappearance proves that the button really
    // emptied the cache, while the chooser staying open shows that no server has been picked yet.
    fs::create_directories(cached / "junk");
    Press("FirstLoadingPage/ModeSelector/ClearCache");
    EXPECT_TRUE(Active("FirstLoadingPage/ModeSelector"));
    EXPECT_FALSE(fs::exists(cached / "junk"));
    Press("FirstLoadingPage/ModeSelector/Dev");
    EXPECT_FALSE(Active("FirstLoadingPage/ModeSelector"));
    EXPECT_EQ(startup::WebURLUtil::testServerURL, "http://127.0.0.1:9/dev/");
    EXPECT_TRUE(Active("FirstLoadingPage/PrivacyDialog")) << "then the consent step";
}

TEST_F(PageTest, OnlyAReleaseBuildOnItsOwnServersUsesTheRelay) {
    BuildSettings("dis", server->BaseUrl());
    Open();
    ASSERT_TRUE(RunUpdate());
    ASSERT_TRUE(LauncherActive()) << DialogShows();
    EXPECT_TRUE(startup::NATUtil::useNAT);
    // Calling UpdateEnd again repeats the relay decision without another full run. The build is
    // still the release one, so only the test server address can have turned the relay off.
    startup::WebURLUtil::testServerURL = server->BaseUrl();
    page()->UpdateEnd();
    EXPECT_FALSE(startup::NATUtil::useNAT) << "a test server";
}

// ---- GameUtil ----

TEST(ResolutionCapTest, OnlyAScreenLargerThanTheDesignBothWaysIsScaledDown) {
    // Sizes are measured against 1920 x 1080, and the larger of the two ratios is used. 3200 x
    // 1440 gives 0.6 and 0.75, so it becomes 2400 x 1080 and stays wider than the design. 1920 x
    // 1200 is larger only in height and is left alone.
    struct {
        int w, h, cw, ch;
        bool capped;
    } cases[] = {{2560, 1440, 1920, 1080, true}, {3200, 1440, 2400, 1080, true}, {1920, 1200, 1920, 1200, false},
                 {2400, 1080, 2400, 1080, false}, {1920, 1080, 1920, 1080, false}, {1280, 720, 1280, 720, false}};
    for (auto c : cases) {
        // The outputs start at 0, so the rows that are not capped also prove that the function
        // fills in the unchanged size.
        int w = 0, h = 0;
        float r = 0;
        EXPECT_EQ(loading::GameUtil::CappedResolution(c.w, c.h, w, h, r), c.capped) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.ch) << c.w << "x" << c.h;
    }
}

TEST_F(PageTest, GameUtilStartsItsServicesOnceAndLaterCopiesDestroyThemselves) {
    // The screen must have its size before the scene opens, because the cap is applied at the
    // start. 1920 / 2560 and 1080 / 1440 both give the logged ratio of 0.75.
    engine::FrameBuffer::Resize(2560, 1440);
    Open(false);
    auto* first = loading::GameUtil::instance.Get();
    ASSERT_TRUE(first);
    EXPECT_EQ(engine::Screen::width(), 1920);
    EXPECT_EQ(engine::Screen::height(), 1080);
    EXPECT_TRUE(log.Contains("Ratio:0.75"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    auto countly = [&] {
        int n = 0;
        for (const auto& call : recorder->Calls()) n += call.Text().find("ountly") != std::string::npos;
        return n;
    };
    int started = countly();
    EXPECT_GT(started, 0) << "analytics started with the first scene";
    // The scene brings its own GameUtil again. The instance must still be the first one, and the
    // unchanged number of analytics calls shows that the newcomer left the services alone.
    engine::SceneManager::LoadSceneNow("Start");
    Frame(0.002);
    EXPECT_EQ(loading::GameUtil::instance.Get(), first) << "the first survives the scene load";
    EXPECT_EQ(countly(), started) << "the later copy starts nothing";
}

}  // namespace
}  // namespace loadingtest

// Text tables from the built-in resources and the labels that show their texts.
#include "StartupFixture.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "startup/LocalizeLabel.h"
#include "uikit/UILabel.h"

namespace startuptest {
namespace {

using startup::LocalizeDataBase;
using startup::LocalizeLabel;

class LocalizeTest : public StartupTest {
protected:
    // Writes a table where the resource loader looks for Text/ plus the name. It has to be there
    // before LoadData runs.
    void Table(const std::string& name, const std::string& text) { dir.Write("app/Resources/Text/" + name + ".txt", text); }
    // Three lines ended by CR LF, the number that the parser skips at the top of a table whatever
    // they contain.
    static std::string Header() { return "key,text\r\nversion 3\r\n# comment\r\n"; }
    // A toolkit label with a localised label beside it, as templates hold them.
    static LocalizeLabel* Labelled(const char* name) {
        // The toolkit label goes on first, because the localised label already writes its text
        // while it is being added.
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<uikit::UILabel>();
        return go->AddComponent<LocalizeLabel>();
    }
    static std::string Shown(LocalizeLabel* l) { return l->GetComponent<uikit::UILabel>()->text(); }
};

TEST_F(LocalizeTest, TheTableFormat) {
    LocalizeDataBase::AddTable(Header() +
                               "greeting,Hello, world\r\n"
                               " spaced , both sides \r\n"
                               "quoted,\"as is\"\r\n"
                               "no comma here\r\n"
                               "\r\n"
                               "format,{0} of {1}\r\n"
                               "bare\nlf,only splits at CR LF\r\n"
                               "greeting,Hello again\r\n"
                               "last,no line end");
    EXPECT_EQ(LocalizeLabel::GetText("greeting"), "Hello again") << "a later line replaces";
    EXPECT_EQ(LocalizeLabel::GetText(" spaced "), " both sides ") << "nothing is trimmed";
    EXPECT_EQ(LocalizeLabel::GetText("quoted"), "\"as is\"");
    EXPECT_EQ(LocalizeLabel::GetText("format"), "{0} of {1}");
    EXPECT_EQ(LocalizeLabel::GetText("bare\nlf"), "only splits at CR LF");
    EXPECT_EQ(LocalizeLabel::GetText("last"), "no line end");
    // Read as data, the first header line would give "key" the text "text". An unknown key comes
    // back as "Text:" plus the key instead, which keeps missing texts visible on screen.
    EXPECT_EQ(LocalizeLabel::GetText("key"), "Text:key") << "the three header lines are skipped";
    EXPECT_EQ(LocalizeLabel::GetText("no comma here"), "Text:no comma here");
    // Nine lines follow the header. The one without a comma and the empty one add nothing, and
    // "greeting" counts once, which leaves six.
    EXPECT_EQ(LocalizeLabel::mDict.size(), 6u);
}

TEST_F(LocalizeTest, HeaderOnlyAndLfOnlyTablesAddNothing) {
    LocalizeDataBase::AddTable(Header());
    // Without a CR LF the whole text is one line to the parser, so it is skipped as part of the
    // header.
    LocalizeDataBase::AddTable("a,1\nb,2\nc,3\nd,4\n");
    EXPECT_TRUE(LocalizeLabel::mDict.empty());
}

TEST_F(LocalizeTest, TheTableOfTheLanguageTypeIsLoaded) {
    struct Case {
        // Types 0 and 99 lie outside the range 1 to 16 and get the English table, as do 4, 5, 8
        // and 11 inside it.
        int type;
        const char* name;
    } names[] = {{1, "text_de_base"},  {2, "text_ru_base"},      {3, "text_fr_base"},  {4, "text_english_base"},
                 {5, "text_english_base"}, {6, "text_pt_base"},  {7, "text_ja_base"},  {8, "text_english_base"},
                 {9, "text_es_base"},  {10, "text_it_base"},     {11, "text_english_base"}, {12, "text_chinese_base"},
                 {13, "text_tc_base"}, {14, "text_ko_base"},     {15, "text_th_base"}, {16, "text_vn_base"},
                 {0, "text_english_base"}, {99, "text_english_base"}};
    for (auto& n : names) EXPECT_EQ(LocalizeDataBase::getResourceName(n.type), n.name) << n.type;

    Table("text_english_base", Header() + "hello,Hello\r\nonly_en,English only\r\n");
    Table("text_fr_base", Header() + "hello,Bonjour\r\n");
    // The language type is stored as a string holding the number, here French.
    engine::PlayerPrefs::SetString("language", "3");
    LocalizeDataBase::LoadData();
    EXPECT_EQ(LocalizeLabel::GetText("hello"), "Bonjour");
    // English is not merged in underneath, so a key that only the English table has counts as
    // unknown.
    EXPECT_EQ(LocalizeLabel::GetText("only_en"), "Text:only_en");
    // Added by hand and found in neither table, so it shows whether the next load starts from an
    // empty dictionary.
    LocalizeLabel::AddText("mine", "kept");
    engine::PlayerPrefs::DeleteKey("language");
    LocalizeDataBase::LoadData();  // the device language, English here
    EXPECT_EQ(LocalizeLabel::GetText("hello"), "Hello");
    EXPECT_EQ(LocalizeLabel::GetText("mine"), "kept") << "a load removes nothing";
}

TEST_F(LocalizeTest, AMissingTableFallsBackToEnglishThenToNothing) {
    Table("text_english_base", Header() + "hello,Hello\r\n");
    // Type 7 names the Japanese table, which was not written, so the loader logs the error and
    // then reads the English one.
    engine::PlayerPrefs::SetString("language", "7");
    LocalizeDataBase::LoadData();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Text/text_ja_base is missing"));
    EXPECT_EQ(LocalizeLabel::GetText("hello"), "Hello");

    std::filesystem::remove(dir.path() / "app/Resources/Text/text_english_base.txt");
    // A load removes nothing, so "hello" from the first load would still be found and hide the
    // result of the second.
    LocalizeLabel::mDict.clear();
    // Drops the earlier messages so that the next check can only match one from the second load.
    log.Clear();
    LocalizeDataBase::LoadData();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Text/text_english_base is missing"));
    EXPECT_TRUE(LocalizeLabel::mDict.empty());
    EXPECT_EQ(LocalizeLabel::GetText("hello"), "Text:hello");
}

TEST_F(LocalizeTest, LabelsShowTheirKeysText) {
    LocalizeLabel::AddText("title", "Vantrel");
    auto* label = Labelled("label");
    EXPECT_EQ(Shown(label), "Text:default") << "the default key, read when the label is enabled";
    label->id = "title";
    // Changing the id does not touch the text on screen; it takes this call to look the new key
    // up.
    label->ResetText();
    EXPECT_EQ(Shown(label), "Vantrel");

    LocalizeLabel::AddText("title", "Vantrel II");
    label->SetEnabled(false);
    EXPECT_FALSE(label->GetEnabled());
    EXPECT_EQ(Shown(label), "Vantrel");
    // The label's own SetEnabled differs from the base one: false disables it, but true only reads
    // the text again and leaves the flag as it was.
    label->SetEnabled(true);
    EXPECT_EQ(Shown(label), "Vantrel II") << "read again";
    EXPECT_FALSE(label->GetEnabled()) << "but left disabled";
    LocalizeLabel::AddText("title", "Vantrel III");
    // The qualified call reaches the base version, which really enables the component and so reads
    // the text on the way.
    label->Behaviour::SetEnabled(true);
    EXPECT_EQ(Shown(label), "Vantrel III") << "enabling reads the text";
}

TEST_F(LocalizeTest, ResetAllReachesLabelsOnActiveObjectsOnly) {
    LocalizeLabel::AddText("k", "one");
    auto make = [](const char* name) {
        auto* l = Labelled(name);
        l->id = "k";
        l->ResetText();
        return l;
    };
    LocalizeLabel* shown = make("shown");
    LocalizeLabel* disabled = make("disabled");
    disabled->SetEnabled(false);
    LocalizeLabel* hidden = make("hidden");
    // Hidden only after its text was set to "one", so that stale text is what must remain.
    hidden->gameObject()->SetActive(false);
    LocalizeLabel* gone = make("gone");
    engine::Handle<LocalizeLabel> goneHandle(gone);
    // Destruction is deferred, so a frame has to pass before ResetAll can be tested against a
    // label that is really gone.
    engine::Object::Destroy(gone->gameObject());
    Frame();
    LocalizeLabel::AddText("k", "two");
    LocalizeLabel::ResetAll();
    EXPECT_EQ(Shown(shown), "two");
    EXPECT_EQ(Shown(disabled), "two") << "a disabled label on an active object";
    EXPECT_EQ(Shown(hidden), "one");
    EXPECT_FALSE(goneHandle);
}

TEST_F(LocalizeTest, ALabelWithoutAToolkitLabelSaysSo) {
    LocalizeLabel::AddText("k", "v");
    auto* go = engine::GameObject::Create("bare");
    auto* label = go->AddComponent<LocalizeLabel>();
    label->id = "k";
    try {
        label->ResetText();
        // Reached only if ResetText returns normally. FAIL records the failure and returns, so the
        // handler below does not catch it.
        FAIL() << "no label to show the text on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "LocalizeLabel: bare has no UILabel to show 'k'");
    }
    // The earlier miss is not remembered: the toolkit label is looked for again on the next
    // ResetText.
    auto* ui = go->AddComponent<uikit::UILabel>();
    label->ResetText();
    EXPECT_EQ(ui->text(), "v") << "found once it is there";
}

}  // namespace
}  // namespace startuptest

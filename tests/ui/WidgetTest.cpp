// The display widgets and tweens: the typewriter's pace and pauses, sprite digits, the counting
// number's format, the clip-value and texture-scroll tweens, the group wave and font switch.
#include "UiFixture.h"
#include "ui/CustomTypeWriter.h"
#include "ui/FontReplace.h"
#include "ui/SafeFormat.h"
#include "ui/SpriteNumberLabel.h"
#include "ui/ToolkitAdditions.h"
#include "ui/UiTweens.h"
#include "ui/WidgetGroupAnimate.h"
#include "uikit/UILabel.h"
#include "uikit/UITexture.h"

namespace uitest {
namespace {

class TypeWriterTest : public UiTest {
protected:
    TypeWriterTest() {
        label = Child(root, "Line")->AddComponent<uikit::UILabel>();
        writer = label->gameObject()->AddComponent<ui::CustomTypeWriter>();
    }
    // The label's text after each frame of `dt` until the end action runs.
    std::vector<std::string> Run(const std::string& text, float speed, double dt, int maxFrames = 200) {
        std::vector<std::string> shown;
        ended = 0;
        writer->Play(text, speed, [this] { ++ended; });
        for (int i = 0; i < maxFrames && !ended; ++i) {
            Frame(dt);
            shown.push_back(label->text());
        }
        return shown;
    }
    uikit::UILabel* label;
    ui::CustomTypeWriter* writer;
    int ended = 0;
};

TEST_F(TypeWriterTest, EightyCharactersASecondWithAPause) {
    // At 80 per second a frame of 1/80 s shows one more character; the pause of 0.05 s adds
    // four frames before the character after it; the end action runs with the last character.
    auto shown = Run("ab[0.05]c", 80, 1.0 / 80);
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "ab", "ab", "ab", "ab", "ab", "abc"}));
    EXPECT_EQ(ended, 1);
}

TEST_F(TypeWriterTest, EdgeCasesOfTheMarkers) {
    // ab[0.5]c at 10 per second: a at once, b 0.1 s later, c 0.6 s after b.
    auto shown = Run("ab[0.5]c", 10, 0.1);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], "a");
    EXPECT_EQ(shown[1], "ab");
    EXPECT_EQ(shown[6], "ab");
    EXPECT_EQ(shown[7], "abc");
    // A pause at the very end is not waited for.
    EXPECT_EQ(Run("abc[2]", 10, 0.1).back(), "abc");
    EXPECT_EQ(Run("abc[2]", 10, 0.1).size(), 3u);
    // A pause that does not parse is no pause.
    EXPECT_EQ(Run("a[x]b", 10, 0.1), (std::vector<std::string>{"a", "ab"}));
    // A second marker right after a marker is text, at the normal pace, after the first pause.
    shown = Run("a[0.2][0.3]b", 10, 0.1);
    EXPECT_EQ(shown[0], "a");
    EXPECT_EQ(shown[2], "a");
    EXPECT_EQ(shown[3], "a[");
    EXPECT_EQ(shown.back(), "a[0.3]b");
    EXPECT_EQ(shown.size(), 9u);
    // An unclosed marker ends the reveal there.
    EXPECT_EQ(Run("ab[1", 10, 0.1).back(), "ab");
    EXPECT_EQ(ended, 1);
}

TEST_F(TypeWriterTest, PlayAgainStartsCleanAndEmptyTextRevealsTheLabel) {
    Run("first text", 100, 0.5);
    EXPECT_EQ(label->text(), "first text");
    // The same writer on a shorter text shows that text from its start, nothing of the last.
    auto shown = Run("hi", 10, 0.1);
    EXPECT_EQ(shown, (std::vector<std::string>{"h", "hi"}));
    label->SetText("greeting");
    writer->Play("", 1000, nullptr);
    EXPECT_EQ(label->text(), "");
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(label->text(), "greeting");
    // Stop keeps what is shown and does not run the end action.
    int stopped = 0;
    writer->Play("abcdef", 10, [&] { ++stopped; });
    Frame(0.1);
    Frame(0.1);
    writer->Stop();
    Frames(10, 0.1);
    EXPECT_EQ(label->text(), "ab");
    EXPECT_EQ(stopped, 0);
}

class DigitsTest : public UiTest {
protected:
    void Make(int count, float spacing) {
        holder = Child(root, "Number");
        rootT = Child(holder, "Digits");
        uikit::UISpriteData d;
        for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-"}) {
            d.name = n;
            d.width = 20 + (n[0] == '-' ? -8 : 0);
            d.height = 30;
            sprites.push_back(d);
        }
        atlas = MakeAtlas(sprites);
        for (int i = 0; i < count; ++i) {
            auto* s = Child(rootT, "D" + std::to_string(i))->AddComponent<uikit::UISprite>();
            s->SetAtlas(atlas);
            s->transform()->SetLocalPosition(Vector3(spacing * i, 0, 0));
            list.emplace_back(s);
        }
    }
    engine::GameObject* holder = nullptr;
    engine::GameObject* rootT = nullptr;
    std::vector<uikit::UISpriteData> sprites;
    uikit::UIAtlas* atlas = nullptr;
    std::vector<engine::Handle<uikit::UISprite>> list;
};

TEST_F(DigitsTest, SpriteNumberLabelNamesDigitsCentresAndHidesTheRest) {
    Make(6, 40);
    auto* n = holder->AddComponent<ui::SpriteNumberLabel>();
    n->spritesRoot = rootT->transform();
    n->sprites = list;
    n->SetNumber(123456);
    n->SetNumber(123);
    EXPECT_EQ(list[0]->spriteName(), "1");
    EXPECT_EQ(list[2]->spriteName(), "3");
    EXPECT_NEAR(rootT->transform()->localPosition().x, -60, 1e-4f);
    // Sprites past the digits no longer show the old number's digits.
    EXPECT_FALSE(list[3]->gameObject()->activeSelf());
    EXPECT_FALSE(list[5]->gameObject()->activeSelf());
    // As many digits as sprites: no sprite follows the last, and nothing is read past the end.
    n->SetNumber(999999);
    EXPECT_TRUE(list[5]->gameObject()->activeSelf());
    EXPECT_NEAR(rootT->transform()->localPosition().x, -120, 1e-4f);
    n->SetNumber(12345678);
    EXPECT_EQ(list[5]->spriteName(), "6");
}

TEST_F(DigitsTest, SpriteNumberLabel2SizesAndCentresOnTheDigitsWidth) {
    Make(4, 0);
    auto* n = holder->AddComponent<ui::SpriteNumberLabel2>();
    n->spritesRoot = rootT->transform();
    n->sprites = list;
    n->SetNumber(-7);
    EXPECT_EQ(list[0]->spriteName(), "-");
    EXPECT_EQ(list[1]->spriteName(), "7");
    EXPECT_EQ(list[0]->width(), 12);
    EXPECT_FALSE(list[2]->gameObject()->activeSelf());
    EXPECT_NEAR(rootT->transform()->localPosition().x, -16, 1e-4f);
    n->SetNumber(123456);
    EXPECT_EQ(list[3]->spriteName(), "4");
    EXPECT_TRUE(list[2]->gameObject()->activeSelf());
}

TEST(SafeFormatTest, OnlyIndexZeroPlaceholdersAreRead) {
    EXPECT_EQ(ui::FormatInt64("{0:D}", 123456789), "123456789");
    EXPECT_EQ(ui::FormatInt64("{0}", -5), "-5");
    EXPECT_EQ(ui::FormatInt64("x{0:D6}y", 42), "x000042y");
    EXPECT_EQ(ui::FormatInt64("{0:N0}", 1234567), "1,234,567");
    EXPECT_EQ(ui::FormatInt64("{0:X}", 255), "FF");
    EXPECT_EQ(ui::FormatInt64("{{{0}}}", 1), "{1}");
    // Anything else from a script is shown as written, never read as a format.
    EXPECT_EQ(ui::FormatInt64("{1} {0:%s%n} {0:Q} {", 7), "{1} {0:%s%n} {0:Q} {");
    EXPECT_EQ(ui::FormatInt64("%s%n%d", 7), "%s%n%d");
    EXPECT_EQ(ui::FormatInt64("{0:D}", INT64_MIN), "-9223372036854775808");
}

TEST_F(UiTest, TweenIntTextCountsToExactlyItsEnd) {
    auto* label = Child(root, "Coins")->AddComponent<uikit::UILabel>();
    auto* t = ui::TweenIntText::Begin(label->gameObject(), 1.0f, "{0:D}", 0, 123456789);
    Frame(0.25);
    Frames(2, 0.25);
    int64_t mid = t->value();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 123456789);
    Frames(3, 0.25);
    EXPECT_EQ(label->text(), "123456789");
    EXPECT_FALSE(t->GetEnabled());
    // A format from a script that is not ours shows as text; the value stays readable.
    t->formatString = "{0:%n}";
    t->SetValue(5);
    EXPECT_EQ(label->text(), "{0:%n}");
    EXPECT_EQ(t->value(), 5);
    // The label's own number becomes the value when the label is asked for.
    label->SetText("77");
    EXPECT_EQ(t->cachedLabel(), label);
    EXPECT_EQ(t->value(), 77);
}

TEST_F(UiTest, ClipValueAndTextureTweensRunTheirValues) {
    auto* p = Child(root, "Mask")->AddComponent<uikit::UIPanel>();
    auto* c = p->gameObject()->AddComponent<ui::TweenUIPanelClipValue>();
    c->ResetFactor();
    EXPECT_FLOAT_EQ(p->clipTextureValue(), 2.0f);
    c->PlayForward();
    Frame(0.5);
    Frames(3, 0.5);
    EXPECT_FLOAT_EQ(p->clipTextureValue(), -1.0f);

    auto* tex = Child(root, "Tex")->AddComponent<uikit::UITexture>();
    auto* x = ui::TweenUITextureX::Begin(tex->gameObject(), 0, "ignored", 0, 0.75f);
    EXPECT_EQ(x->cachedTexture(), tex);
    EXPECT_FLOAT_EQ(tex->MoveX(), 0.75f);
    EXPECT_FLOAT_EQ(tex->uvRect().width, 1.0f);
}

TEST_F(UiTest, WidgetGroupWaveRunsEachWidgetAQuarterPeriodApart) {
    auto* group = Child(root, "Group");
    auto* anim = group->AddComponent<ui::WidgetGroupAnimate>();
    anim->scaleCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    anim->colorCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    anim->fromScale = Vector3(0, 0, 1);
    anim->toScale = Vector3(100, 100, 1);
    std::vector<uikit::UIWidget*> ws;
    for (int i = 0; i < 4; ++i) ws.push_back(Child(group, "W" + std::to_string(i))->AddComponent<uikit::UIWidget>());
    Frame(0.1);
    EXPECT_EQ(ws[0]->width(), 10);
    EXPECT_EQ(ws[1]->width(), 35);
    EXPECT_EQ(ws[2]->width(), 60);
    EXPECT_EQ(ws[3]->width(), 85);
}

TEST_F(UiTest, FontReplaceRedirectsLabelsAndBack) {
    auto* a = Child(root, "A")->AddComponent<uikit::UIFont>();
    auto* b = Child(root, "B")->AddComponent<uikit::UIFont>();
    a->SetMaterial(std::make_shared<engine::Material>("A"));
    b->SetMaterial(std::make_shared<engine::Material>("B"));
    auto* l = Child(root, "L")->AddComponent<uikit::UILabel>();
    l->SetBitmapFont(a);
    auto* r = root->AddComponent<ui::FontReplace>();
    r->fonts = {a};
    r->targetFonts = {b};
    r->origFonts = {nullptr};
    r->Replace();
    EXPECT_EQ(l->material()->GetShaderName(), "B");
    r->Reset();
    EXPECT_EQ(l->material()->GetShaderName(), "A");
}

TEST(ToolkitAdditionsTest, RatePoints) {
    EXPECT_EQ(ui::CalcVector3Rate(Vector2(0, 0), Vector3(10, 20, 5), Vector2(0.5f, 0.5f)), Vector3(5, 10, 0));
    EXPECT_EQ(ui::CalcVector2Rate(Vector2(1, 1), Vector2(3, 5), Vector2(1, 1)), Vector2(3, 5));
    EXPECT_EQ(ui::CalcVector2Rate(Vector2(1, 1), Vector2(3, 5), Vector2(0, 0)), Vector2(1, 1));
}

}  // namespace
}  // namespace uitest

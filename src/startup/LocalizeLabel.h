#pragma once
// The app-wide table from text key to text, and the component that shows one key's text on the
// toolkit label of its scene object.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "uikit/UILabel.h"

namespace startup {

class LocalizeLabel : public engine::MonoBehaviour {
public:
    static std::unordered_map<std::string, std::string> mDict;

    std::string id = "default";  // the key shown
    // The label on the same object, looked up on first use and kept.
    engine::Handle<uikit::UILabel> mLabel;

    // The key's text, or "Text:" followed by the key.
    static std::string GetText(const std::string& key);
    static void AddText(const std::string& key, const std::string& value);
    // Each pair in order, replacing existing keys.
    static void SetTextDict(const std::vector<std::pair<std::string, std::string>>& pairs);
    // Every label on an active scene object reads its text again.
    static void ResetAll();

    // Raises when the object has no toolkit label to show the text on.
    void ResetText();
    // True reads the text again and leaves the enabled state alone; false disables the label.
    void SetEnabled(bool isEnabled);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("id", &LocalizeLabel::id);
        v.StaticMethod("GetText", &LocalizeLabel::GetText);
        v.StaticMethod("AddText", &LocalizeLabel::AddText);
        v.StaticMethod("ResetAll", &LocalizeLabel::ResetAll);
        v.Method("ResetText", &LocalizeLabel::ResetText);
        v.Method("SetEnabled", &LocalizeLabel::SetEnabled);
    }

protected:
    void Awake() override;
    void OnEnable() override { ResetText(); }
    void OnDestroy() override;

private:
    static std::vector<LocalizeLabel*> live_;
};

// Fills the text table from the built-in text resource of the language type.
class LocalizeDataBase {
public:
    static constexpr const char* kFolder = "Text/";
    static constexpr const char* kEnglish = "text_english_base";

    static void LoadData();
    static std::string getResourceName(int languageType);
    // Adds the table's lines: CR LF line ends, three header lines, key and text split at the
    // first comma, nothing trimmed.
    static void AddTable(const std::string& tableText);
};

}  // namespace startup

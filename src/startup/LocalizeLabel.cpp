/*
 * Keeps one process-wide dictionary of texts and pushes its entries onto UI labels. LoadData picks
 * a resource by language type, and AddTable splits it into rows that land in mDict through
 * AddText. Labels read mDict through GetText when they are enabled or reset. Changing the
 * dictionary does not touch labels already on screen, so ResetAll has to follow a change that they
 * should show.
 */
#include "startup/LocalizeLabel.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "startup/GameSettings.h"

namespace startup {

std::unordered_map<std::string, std::string> LocalizeLabel::mDict;
// Raw, non-owning pointers: a label enters in Awake and must leave in OnDestroy, or ResetAll would
// build handles from dead objects.
std::vector<LocalizeLabel*> LocalizeLabel::live_;

std::string LocalizeLabel::GetText(const std::string& key) {
    auto it = mDict.find(key);
    // An unknown key stays visible on screen: a label left at the id "default" with no such entry
    // shows "Text:default".
    return it == mDict.end() ? "Text:" + key : it->second;
}

void LocalizeLabel::AddText(const std::string& key, const std::string& value) { mDict[key] = value; }

void LocalizeLabel::SetTextDict(const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (auto& [key, value] : pairs) mDict[key] = value;
}

void LocalizeLabel::ResetAll() {
    // ResetText may create or destroy labels; walk a copy of handles.
    std::vector<engine::Handle<LocalizeLabel>> labels(live_.begin(), live_.end());
    for (auto& h : labels) {
        LocalizeLabel* l = h.Get();
        // A label destroyed earlier in this walk gives null here. Inactive ones are passed over,
        // since OnEnable makes them read their text again.
        if (l && l->gameObject() && l->gameObject()->activeInHierarchy()) l->ResetText();
    }
}

void LocalizeLabel::ResetText() {
    if (!mLabel) mLabel = GetComponent<uikit::UILabel>();
    if (!mLabel) throw std::runtime_error("LocalizeLabel: " + gameObject()->GetName() + " has no UILabel to show '" + id + "'");
    mLabel->SetText(GetText(id));
}

void LocalizeLabel::SetEnabled(bool isEnabled) {
    if (isEnabled) ResetText();
    else Behaviour::SetEnabled(false);
}

void LocalizeLabel::Awake() { live_.push_back(this); }

void LocalizeLabel::OnDestroy() { std::erase(live_, this); }

std::string LocalizeDataBase::getResourceName(int languageType) {
    switch (languageType) {
        case 1: return "text_de_base";
        case 2: return "text_ru_base";
        case 3: return "text_fr_base";
        case 6: return "text_pt_base";
        case 7: return "text_ja_base";
        case 9: return "text_es_base";
        case 10: return "text_it_base";
        case 12: return "text_chinese_base";
        case 13: return "text_tc_base";
        case 14: return "text_ko_base";
        case 15: return "text_th_base";
        case 16: return "text_vn_base";
        // Unlisted types, such as 0 or 4, use the English table.
        default: return kEnglish;
    }
}

// Rows merge into mDict, so a repeated key takes the later text. After three header lines, the row
// "ok,Yes, sure" stores "Yes, sure" under "ok", because only the first comma splits. A lone LF
// does not end a row and stays in the text. Rows without a comma are skipped, which also covers
// the empty row after a final CR LF.
void LocalizeDataBase::AddTable(const std::string& tableText) {
    size_t start = 0;
    int line = 0;
    for (;;) {
        size_t end = tableText.find("\r\n", start);
        std::string_view row(tableText.data() + start, (end == std::string::npos ? tableText.size() : end) - start);
        if (++line > 3) {
            if (auto comma = row.find(','); comma != std::string_view::npos)
                LocalizeLabel::AddText(std::string(row.substr(0, comma)), std::string(row.substr(comma + 1)));
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

void LocalizeDataBase::LoadData() {
    std::string table = getResourceName(GameSettings::systemLanguageType());
    auto asset = engine::Resources::LoadText(kFolder + table);
    // A missing table must not stop the start: English, else nothing (keys then show as "Text:key").
    if (!asset) {
        engine::Debug::LogError("LocalizeDataBase: the text table " + std::string(kFolder) + table + " is missing");
        if (table != kEnglish) {
            asset = engine::Resources::LoadText(std::string(kFolder) + kEnglish);
            if (!asset) engine::Debug::LogError(std::string("LocalizeDataBase: the text table ") + kFolder + kEnglish + " is missing");
        }
        // With no table at all, mDict keeps whatever it already held.
        if (!asset) return;
    }
    AddTable(asset->text());
}

}  // namespace startup

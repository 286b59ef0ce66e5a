#include "loading/PageTerminal.h"

#include <algorithm>
#include <set>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "loading/FirstLoadingPage.h"
#include "loading/LoginDialog.h"
#include "loading/LoginNATDialog.h"
#include "loading/LoginPrivacyDialog.h"
#include "loading/ModeSelector.h"
#include "loading/TextFormat.h"
#include "ui/Buttons.h"
#include "ui/CustomTypeWriter.h"
#include "ui/UiTerminal.h"
#include "uikit/UILabel.h"
#include "uikit/UISprite.h"

namespace loading {
namespace {

struct State {
    std::string header;       // version and route as last printed
    std::string lineName;     // the status line being followed
    std::string printed;      // its text as printed so far
    std::string pending;      // its newest text, not yet printed (elsewhere than a terminal)
    std::string seen;         // its text as last seen
    engine::Handle<uikit::UILabel> lineLabel;
    double printedAt = -1;    // real time of the last print of the line
    bool lineOpen = false;    // a terminal line without its line end yet
    std::string dialogs;      // the dialogs as last printed
    std::map<std::string, std::string> aliases;  // button path -> short name
};

State& S() {
    static State s;
    return s;
}

std::string PathOf(engine::GameObject* go) {
    std::string path = go->GetName();
    for (engine::Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->GetName() + "/" + path;
    return path;
}

// The text a person reads on a button: its first active label.
std::string ButtonText(engine::GameObject* go) {
    if (auto* l = go->GetComponentInChildren<uikit::UILabel>()) return PlainText(l->text());
    return go->GetName();
}

void CloseLine(std::FILE* out) {
    State& s = S();
    if (s.lineOpen) std::fputc('\n', out);
    s.lineOpen = false;
}

// The buttons of one dialog, in reading order: rows from the top, each from the left.
void CollectButtons(engine::GameObject* root, std::vector<PageTerminal::Button>& out) {
    std::vector<engine::Transform*> stack{root->transform()};
    std::vector<PageTerminal::Button> found;
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        engine::GameObject* go = t->gameObject();
        if (!go->activeInHierarchy()) continue;
        bool clickable = go->GetComponent<engine::BoxCollider>() &&
                         (go->GetComponent<ui::UISimpleButton>() || go->GetComponent<ui::IntButton>());
        if (clickable) {
            engine::Vector3 p = t->position();
            found.push_back({PathOf(go), ButtonText(go), p.x, p.y});
            continue;  // a button's own children are its label and marks
        }
        for (auto* c : t->Children()) stack.push_back(c);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.y != b.y) return a.y > b.y;
        return a.x < b.x;
    });
    out.insert(out.end(), found.begin(), found.end());
}

std::string Indented(const std::string& text, const char* prefix) {
    std::string out = prefix;
    for (char c : text) {
        out += c;
        if (c == '\n') out += prefix;
    }
    return out + "\n";
}

}  // namespace

std::string PageTerminal::DescribeDialogs(std::vector<Button>& buttons) {
    FirstLoadingPage* page = FirstLoadingPage::INSTANCE.Get();
    if (!page) return "";
    std::string out;
    auto add = [&](engine::GameObject* go, const std::string& title, const std::string& body) {
        if (!go || !go->activeInHierarchy()) return;
        out += "[" + title + "]\n";
        if (!body.empty()) out += Indented(body, "  | ");
        CollectButtons(go, buttons);
    };
    if (ModeSelector* m = page->modeSelector.Get())
        add(m->gameObject(), "test server", m->defaultLabel ? m->defaultLabel->text() : "");
    if (LoginPrivacyDialog* d = page->privacyDialog.Get())
        add(d->gameObject(), "privacy and terms", d->textLabel ? PlainText(d->textLabel->text()) : "");
    if (LoginNATDialog* d = page->natSelector.Get()) {
        std::string rows;
        for (size_t i = 0; i < d->routeObjs.size(); ++i) {
            engine::GameObject* row = d->routeObjs[i].Get();
            if (!row) continue;
            engine::Transform* name = row->transform()->Find("Name");
            auto* l = name ? name->gameObject()->GetComponent<uikit::UILabel>() : nullptr;
            auto* s = i < d->stateSprites.size() ? d->stateSprites[i].Get() : nullptr;
            std::string rating = s ? s->spriteName() : "";
            if (rating.rfind("state_", 0) == 0) rating = "rating " + rating.substr(6) + " of 3";
            rows += (rows.empty() ? "" : "\n") + std::string(int(i) == d->selectedIndex ? "* " : "  ") +
                    (l ? l->text() : row->GetName()) + "  " + rating;
        }
        add(d->gameObject(), "route", rows);
    }
    if (LoginDialog* d = page->dialog.Get()) add(d->gameObject(), "dialog", d->contentLabel ? PlainText(d->contentLabel->text()) : "");
    return out;
}

void PageTerminal::Poll(std::FILE* out, bool terminal) {
    State& s = S();
    FirstLoadingPage* page = FirstLoadingPage::INSTANCE.Get();
    if (!page) {
        if (!s.aliases.empty() || s.lineOpen || !s.pending.empty()) {
            if (!s.pending.empty()) {
                CloseLine(out);
                std::fprintf(out, "%s\n", s.pending.c_str());
            }
            CloseLine(out);
            for (auto& [path, alias] : s.aliases) ui::UiTerminal::SetAlias(alias, "");
            s = State{};
            std::fflush(out);
        }
        return;
    }

    std::string header;
    if (auto* v = page->versionLabel.Get()) header += v->text();
    if (auto* r = page->natLabel.Get()) header += (header.empty() ? "" : ", ") + std::string("route ") + r->text();
    if (header != s.header) {
        CloseLine(out);
        std::fprintf(out, "[loading] %s\n", header.c_str());
        s.header = header;
    }

    // The newest status line.
    double now = engine::Time::realtimeSinceStartupAsDouble();
    if (uikit::UILabel* line = page->currentLabel.Get()) {
        std::string name = line->gameObject()->GetName();
        std::string text = PlainText(line->text());
        if (name != s.lineName) {
            // The older line is printed whole: a newer stage may have cut its display short,
            // but its typing goes on to the end.
            std::string last = s.seen;
            if (uikit::UILabel* old = s.lineLabel.Get())
                if (auto* w = old->GetComponent<ui::CustomTypeWriter>(); w && w->started) last = PlainText(w->fullText);
            if (s.lineOpen) {
                std::fprintf(out, "%s\n", last.rfind(s.printed, 0) == 0 ? last.c_str() + s.printed.size()
                                                                       : ("\r\033[K  " + last).c_str());
                s.lineOpen = false;
            } else if (!last.empty() && last != s.printed) {
                std::fprintf(out, "  %s\n", last.c_str());
            }
            s.pending.clear();
            s.lineName = name;
            s.lineLabel = line;
            s.printed.clear();
            s.printedAt = -1;
        }
        s.seen = text;
        auto* writer = line->gameObject()->GetComponent<ui::CustomTypeWriter>();
        bool typing = writer && writer->started;
        if (terminal && (typing || s.lineOpen)) {
            // On a terminal the line grows in place while it is typed, and ends once typed, so
            // that other output does not land inside it for long.
            if (text != s.printed) {
                if (!s.lineOpen) std::fprintf(out, "  %s", text.c_str());
                else if (text.rfind(s.printed, 0) == 0) std::fputs(text.c_str() + s.printed.size(), out);
                else std::fprintf(out, "\r\033[K  %s", text.c_str());
                s.printed = text;
                s.lineOpen = true;
            }
            if (!typing) {
                std::fputc('\n', out);
                s.lineOpen = false;
                s.printedAt = now;
            }
        } else if (!typing && text != s.printed) {
            // Later changes (the percentage) at most twice a second, always ending in the last.
            if (s.printedAt < 0 || now - s.printedAt >= 0.5) {
                std::fprintf(out, "  %s\n", text.c_str());
                s.printed = text;
                s.printedAt = now;
                s.pending.clear();
            } else {
                s.pending = "  " + text;
            }
        }
    }

    // The dialogs, whenever what they show changes.
    std::vector<Button> buttons;
    std::string dialogs = DescribeDialogs(buttons);
    std::set<std::string> shown;
    for (auto& b : buttons) shown.insert(b.path);
    for (auto it = s.aliases.begin(); it != s.aliases.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        ui::UiTerminal::SetAlias(it->second, "");
        it = s.aliases.erase(it);
    }
    std::string line;
    for (auto& b : buttons) {
        auto it = s.aliases.find(b.path);
        if (it == s.aliases.end()) {
            std::set<int> used;
            for (auto& [p, a] : s.aliases) used.insert(std::stoi(a));
            int n = 1;
            while (used.count(n)) ++n;
            it = s.aliases.emplace(b.path, std::to_string(n)).first;
            ui::UiTerminal::SetAlias(it->second, b.path);
        }
        line += "  [" + it->second + "] " + b.text;
    }
    if (!line.empty()) dialogs += line + "      (answer with \"click N\")\n";
    if (dialogs != s.dialogs) {
        if (!s.pending.empty()) {
            std::fprintf(out, "%s\n", s.pending.c_str());
            s.printed = s.pending.substr(2);
            s.pending.clear();
        }
        bool typing = s.lineOpen;
        CloseLine(out);
        if (!dialogs.empty()) std::fputs(dialogs.c_str(), out);
        else if (!s.dialogs.empty()) std::fputs("[dialog closed]\n", out);
        s.dialogs = dialogs;
        if (typing) {
            // The status line being typed goes on below what was printed.
            std::fprintf(out, "  %s", s.printed.c_str());
            s.lineOpen = true;
        }
    }
    std::fflush(out);
}

void PageTerminal::Reset() {
    for (auto& [path, alias] : S().aliases) ui::UiTerminal::SetAlias(alias, "");
    S() = State{};
}

}  // namespace loading

/*
 * Turns a label's text into measured lines and one quad per visible character. Setters whose value
 * affects the measurement only raise mShouldBeProcessed, and the next call that needs the size,
 * the printed text or the geometry runs ProcessText, which measures and, in the resizing overflow
 * modes, changes the widget's dimensions. Measure fills mChars, mAdvances and mLines together: an
 * advance belongs to the code point at the same index, and lines are index ranges into both.
 */
#include "uikit/UILabel.h"

#include <algorithm>
#include <cmath>

namespace uikit {
namespace {

// UTF-8 to code points; a malformed byte stands for itself.
void Decode(const std::string& s, std::vector<char32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces, or -1 when it cannot
        // start a sequence. 0xE2 >> 4 is 14, so n is 2 and the sequence is three bytes long.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the string counts as malformed: a lone 0xE2 gives 0 + 2
        // >= 1.
        if (n < 0 || i + size_t(n) >= s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for n of 1, 2 or
        // 3.
        char32_t cp = n == 0 ? c : (c & (0x3F >> n));
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is consumed, so a good character right after a broken sequence is
        // still decoded.
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(n) + 1;
    }
}

// A malformed byte that Decode kept does not come back as it was: 0xFF is written as the two bytes
// C3 BF.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::vector<UILabel*> UILabel::list;

// The list holds raw pointers, so a label must not outlive its entry.
UILabel::~UILabel() { std::erase(list, this); }

void UILabel::OnEnable() {
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    mShouldBeProcessed = true;
    UIWidget::OnEnable();
}

void UILabel::OnDisable() {
    std::erase(list, this);
    UIWidget::OnDisable();
}

void UILabel::SetText(const std::string& t) {
    if (t == mText) return;
    mText = t;
    mShouldBeProcessed = true;
    MarkAsChanged();
}

void UILabel::SetFontSize(int s) {
    // Clamped before the comparison, so asking for 300 when the size is already 256 changes
    // nothing.
    s = std::clamp(s, 0, 256);
    if (s == mFontSize) return;
    mFontSize = s;
    mShouldBeProcessed = true;
    MarkAsChanged();
}

void UILabel::SetBitmapFont(UIFont* f) {
    if (f == mFont.Get()) return;
    mFont = f;
    mShouldBeProcessed = true;
    MarkAsChanged();
}

void UILabel::SetOverflowMethod(Overflow o) {
    if (o == mOverflow) return;
    mOverflow = o;
    mShouldBeProcessed = true;
    MarkAsChanged();
}

void UILabel::SetAlignment(Alignment a) {
    if (a == mAlignment) return;
    // Alignment only shifts lines in OnFill, so the measurements stay valid and no reprocessing is
    // asked for.
    mAlignment = a;
    MarkAsChanged();
}

void UILabel::SetSpacingX(int s) {
    if (s == mSpacingX) return;
    mSpacingX = s;
    mShouldBeProcessed = true;
    MarkAsChanged();
}

void UILabel::SetSpacingY(int s) {
    if (s == mSpacingY) return;
    mSpacingY = s;
    mShouldBeProcessed = true;
    MarkAsChanged();
}

bool UILabel::UsesFont(const UIFont* f) const {
    for (const UIFont* x = mFont.Get(); x; x = x->mReplacement.Get()) {
        if (x == f) return true;
        // Ends a replacement chain that leads back to the label's own font.
        if (x->mReplacement.Get() == mFont.Get()) break;
    }
    return false;
}

const std::shared_ptr<engine::Material>& UILabel::materialRef() const {
    // The method returns a reference, so the empty result needs an object that outlives the call.
    static const std::shared_ptr<engine::Material> none;
    UIFont* f = mFont.Get();
    return f ? f->Resolved()->mMat : none;
}

void UILabel::Measure() {
    const TextMetrics& m = TextMetrics::Current();
    const UIFont* font = mFont.Get() ? mFont->Resolved() : nullptr;
    Decode(mText, mChars);
    mAdvances.resize(mChars.size());
    mLines.clear();
    mLineHeight = m.LineHeight(mFontSize, font);
    Line line;
    float maxW = 0;
    bool first = true;
    // Runs one step past the last character to close the final line. Empty text therefore still
    // yields one empty line.
    for (size_t i = 0; i <= mChars.size(); ++i) {
        if (i == mChars.size() || mChars[i] == U'\n') {
            line.end = i;
            mLines.push_back(line);
            maxW = std::max(maxW, line.width);
            line = Line{i + 1, i + 1, 0};
            first = true;
            // resize keeps old entries, so a newline's slot must be cleared explicitly.
            if (i < mChars.size()) mAdvances[i] = 0;
            continue;
        }
        float a = m.Advance(mChars[i], mFontSize, font);
        mAdvances[i] = a;
        // Spacing goes between characters only: three advances of 10 with a spacing of 2 make 34.
        line.width += a + (first ? 0.0f : float(mSpacingX));
        first = false;
    }
    // A limit of zero or less means no limit. The width is taken again because a dropped line may
    // have been the widest.
    if (mMaxLineCount > 0 && int(mLines.size()) > mMaxLineCount) {
        mLines.resize(size_t(mMaxLineCount));
        maxW = 0;
        for (auto& l : mLines) maxW = std::max(maxW, l.width);
    }
    float n = float(mLines.size());
    // Three lines of height 20 with a spacing of 4 make 3 * 20 + 2 * 4 = 68. Empty text has height
    // 0 despite its one line.
    mPrinted = Vector2(maxW, mText.empty() ? 0.0f : n * mLineHeight + (n - 1) * float(mSpacingY));
}

void UILabel::ProcessText() {
    Measure();
    // Cleared before resizing, so a size request made during the resize returns mPrinted instead
    // of processing again.
    mShouldBeProcessed = false;
    if (mOverflow == Overflow::ResizeFreely)
        SetDimensions(int(std::ceil(mPrinted.x)), int(std::ceil(mPrinted.y)));
    else if (mOverflow == Overflow::ResizeHeight)
        SetHeight(int(std::ceil(mPrinted.y)));
}

// Not a plain getter: it may resize the widget through ProcessText.
Vector2 UILabel::printedSize() {
    if (mShouldBeProcessed) ProcessText();
    return mPrinted;
}

std::string UILabel::processedText() {
    if (mShouldBeProcessed) ProcessText();
    std::string out;
    for (size_t li = 0; li < mLines.size(); ++li) {
        if (li) out += '\n';
        for (size_t i = mLines[li].begin; i < mLines[li].end; ++i) Encode(mChars[i], out);
    }
    return out;
}

void UILabel::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    Vector2 p = printedSize();
    SetDimensions(int(std::ceil(p.x)), int(std::ceil(p.y)));
}

void UILabel::OnFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    // Must come before the drawing dimensions are read, since processing can resize the widget.
    if (mShouldBeProcessed) ProcessText();
    Vector4 v = drawingDimensions();
    Color c = mColor;
    c.a = finalAlpha();
    float w = v.z - v.x;
    // Room for a quad per character, written in place; what blanks leave over is cut after.
    size_t room = mChars.size() * 4, n0 = verts.size(), u0 = uvs.size(), c0 = cols.size();
    Vector3* pv = verts.extend(room);
    Vector2* pu = uvs.extend(room);
    Color* pc = cols.extend(room);
    size_t quads = 0;
    // Read once: the stores below could otherwise be the members for all the compiler knows.
    const char32_t* chars = mChars.data();
    const float* advances = mAdvances.data();
    const float spacing = float(mSpacingX);
    for (size_t li = 0; li < mLines.size(); ++li) {
        const Line& line = mLines[li];
        float x = v.x;
        // Centring a line of width 60 in a width of 100 shifts it by 20. The modes not tested here
        // start at the left edge.
        if (mAlignment == Alignment::Center) x += (w - line.width) * 0.5f;
        else if (mAlignment == Alignment::Right) x += w - line.width;
        // Lines run downwards from the top edge: with top 50, line height 20 and spacing 4, the
        // second line spans 26 down to 6.
        float top = v.w - float(li) * (mLineHeight + float(mSpacingY));
        float bottom = top - mLineHeight;
        for (size_t i = line.begin, end = line.end; i < end; ++i) {
            float a = advances[i];
            // Blanks move the pen but write no quad.
            if (chars[i] != U' ' && chars[i] != U'\t') {
                WriteRect(pv, pu, pc, x, bottom, x + a, top, 0, 0, 1, 1, c);
                pv += 4, pu += 4, pc += 4;
                ++quads;
            }
            x += a + spacing;
        }
    }
    verts.resize(n0 + quads * 4);
    uvs.resize(u0 + quads * 4);
    cols.resize(c0 + quads * 4);
}

}  // namespace uikit

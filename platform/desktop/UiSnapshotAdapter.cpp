/*
 * Translates laid-out UI nodes into the boxes and text lines the renderer paints. BuildUiDrawList
 * empties the caller's list, walks the snapshot once and hands each visible item to AddText or
 * AddImage, which append to the list, so snapshot order becomes paint order. AddText splits its
 * string with WrapLine, which measures through the style's MeasureText or, without one,
 * EstimateWidth. Nothing is kept between calls. Without KW_UI_AVAILABLE, BuildUiDrawList only
 * clears the list.
 */
#include "platform/desktop/UiSnapshotAdapter.h"

#ifdef KW_UI_AVAILABLE

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>

#include "platform/UI.h"

namespace Desktop {

namespace {

// "Icon/Pause", "icon_pause" and "IconPause" name the same thing.
std::string Normalised(const std::string& n) {
    std::string out;
    for (char c : n) {
        if (c == '/' || c == '-' || c == ' ') c = '_';
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

UiIcon IconByName(std::string_view n) {
    if (n == "icon_pause") return UiIcon::Pause;
    if (n == "icon_reset") return UiIcon::Reset;
    if (n == "icon_skip") return UiIcon::Skip;
    if (n == "icon_close") return UiIcon::Close;
    if (n == "icon_play") return UiIcon::Play;
    if (n == "icon_check") return UiIcon::Check;
    if (n == "icon_settings") return UiIcon::Disc;
    return UiIcon::None;
}

// Factor for font sizes. It falls back to 1 when the object, its UINode or its canvas is missing,
// so text still gets a size.
float CanvasScale(const Engine::UIDrawItem& item) {
    if (const Engine::GameObject* go = item.Object.Get())
        if (auto node = go->GetComponent<Engine::UINode>())
            if (auto canvas = node->GetCanvas()) return canvas->ScaleFactor();
    return 1.0f;
}

void AddImage(const Engine::UIDrawItem& it, const UiStyle& st, UiDrawList& out) {
    const float dp = st.PixelsPerDp;
    glm::vec4 rect(it.Rect.X, it.Rect.Y, it.Rect.Width, it.Rect.Height);
    glm::vec4 color(glm::vec3(it.Color), it.Alpha);
    // Shrinks about the centre: a button 100 wide at x 0 becomes 94 wide at x 3.
    if (it.IsButton && it.Pressed) {
        const glm::vec2 c(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
        rect.z *= 0.94f;
        rect.w *= 0.94f;
        rect.x = c.x - rect.z * 0.5f;
        rect.y = c.y - rect.w * 0.5f;
        color = glm::vec4(glm::vec3(color) * 0.92f, color.a);
    }
    if (it.IsButton && !it.Interactable) color.a *= 0.4f;
    // Only the width is cut, so the left edge stays put. This comes before shortSide is taken: a
    // 200 by 20 bar at 5 % is 10 wide and gets a radius of 5, not 10.
    if (it.Filled) rect.z *= std::clamp(it.FillAmount, 0.0f, 1.0f);
    // Also drops a Filled image at 0, a countdown included.
    if (rect.z <= 0.0f || rect.w <= 0.0f) return;

    UiBox b;
    b.Rect = rect;
    b.Fill = color;
    const std::string s = Normalised(it.Sprite);
    const float shortSide = std::min(rect.z, rect.w);
    if (s.empty() || s == "hud_strip") {
        // A plain rectangle.
    } else if (s == "round") {
        b.Radii = glm::vec4(14 * dp);
    } else if (s == "button") {
        b.Radii = glm::vec4(14 * dp);
        b.Border = glm::vec4(glm::vec3(st.Ink), color.a);
        b.BorderWidth = 2 * dp;
        b.ShadowOffset = 2 * dp;
        b.ShadowBlur = 4 * dp;
        b.ShadowAlpha = 0.18f * color.a;
    } else if (s == "primary" || s == "pill" || s == "badge" || s == "bar") {
        b.Radii = glm::vec4(shortSide * 0.5f);
        if (s == "primary") {
            b.ShadowOffset = 3 * dp;
            b.ShadowBlur = 6 * dp;
            b.ShadowAlpha = 0.22f * color.a;
        }
    } else if (s == "card") {
        b.Radii = glm::vec4(24 * dp);
        b.ShadowOffset = 4 * dp;
        b.ShadowBlur = 16 * dp;
        b.ShadowAlpha = 0.30f * color.a;
    } else if (s == "circle") {
        b.Radii = glm::vec4(shortSide * 0.5f);
    } else if (s == "countdown") {
        b.Fill = glm::vec4(0.0f);
        b.Border = color;
        b.Icon = UiIcon::CountdownArc;
        b.IconParam = it.FillAmount;
        b.IconSize = 1.0f;
        // Back to the node's full rectangle, since the fill cut above would squeeze the ring; the
        // fraction travels in IconParam instead.
        b.Rect = glm::vec4(it.Rect.X, it.Rect.Y, it.Rect.Width, it.Rect.Height);
    } else if (UiIcon icon = IconByName(s); icon != UiIcon::None) {
        // An icon button: white face, ink border, ink icon.
        b.Radii = glm::vec4(std::min(14 * dp, shortSide * 0.5f));
        b.Fill = glm::vec4(glm::vec3(color), 0.95f * color.a);
        b.Border = glm::vec4(glm::vec3(st.Ink), color.a);
        b.BorderWidth = 2 * dp;
        b.Icon = icon;
        b.IconSize = icon == UiIcon::Disc ? 0.25f : 0.5f;
    } else if (s == "sound_on" || s == "sound_off" || s == "vibrate_on" || s == "vibrate_off") {
        // A pill switch: the knob's side as well as its colour says on or
        // off. A square tap target gets a switch that fits inside it.
        const bool on = s.size() > 3 && s.compare(s.size() - 3, 3, "_on") == 0;
        glm::vec4 r = rect;
        // With 1 dp = 1 px, a 60 by 60 node is too square: h becomes 60 * 0.58 = 34.8 and the
        // track starts 12.6 above the node's bottom.
        if (r.z < 1.5f * r.w) {
            const float h = std::min(r.w, std::max(20 * dp, r.z * 0.58f));
            r = glm::vec4(rect.x, rect.y + (rect.w - h) * 0.5f, rect.z, h);
        }
        // A white node says nothing about the on colour: use the game's green.
        const glm::vec3 onFill = glm::all(glm::greaterThan(glm::vec3(color), glm::vec3(0.95f)))
                                     ? glm::vec3(0.18f, 0.42f, 0.369f)
                                     : glm::vec3(color);
        b.Rect = r;
        b.Radii = glm::vec4(r.w * 0.5f);
        b.Fill = on ? glm::vec4(onFill, color.a) : glm::vec4(0.80f, 0.80f, 0.84f, color.a);
        b.Border = glm::vec4(glm::vec3(st.Ink), color.a);
        b.BorderWidth = 2 * dp;
        // Track first, then knob and word, as later items paint over earlier ones. The branch
        // returns by itself so that the track is not added again at the end.
        out.Add(b);
        UiBox knob;
        // The knob keeps 4 dp clear of the track's edges; the 34.8 high track above gives a knob
        // of 26.8.
        const float k = r.w - 8 * dp;
        knob.Rect = glm::vec4(on ? r.x + r.z - 4 * dp - k : r.x + 4 * dp, r.y + 4 * dp, k, k);
        knob.Radii = glm::vec4(k * 0.5f);
        knob.Fill = glm::vec4(1.0f, 1.0f, 1.0f, color.a);
        knob.Border = glm::vec4(glm::vec3(st.Ink), color.a);
        knob.BorderWidth = 1.5f * dp;
        knob.ShadowOffset = 1 * dp;
        knob.ShadowBlur = 2 * dp;
        knob.ShadowAlpha = 0.2f * color.a;
        out.Add(knob);
        // The word as well as the knob: "On" beside a knob at the right,
        // "Off" beside one at the left, in the free part of the track.
        if (r.z - k - 12 * dp >= 18 * dp) {
            UiText word;
            word.Text = on ? "On" : "Off";
            word.Px = std::round(14 * dp);
            word.Bold = true;
            word.Color = on ? glm::vec4(1.0f, 1.0f, 1.0f, color.a) : glm::vec4(glm::vec3(st.Ink), color.a);
            // The word's box meets the knob exactly: on the 60 wide track it is 25.2 wide, and for
            // "On" runs from x + 4 to x + 29.2, where the knob starts.
            const float free = r.z - k - 8 * dp;
            word.Rect = glm::vec4(on ? r.x + 4 * dp : r.x + r.z - 4 * dp - free, r.y, free, r.w);
            out.Add(word);
        }
        return;
    } else if (s == "guide_arrow") {
        // The tutorial hand: DejaVu's pointing finger, white with an ink outline.
        UiText hand;
        hand.Text = "\u261D";
        hand.Rect = rect;
        hand.Px = std::round(shortSide * 0.9f);
        hand.Color = glm::vec4(1.0f, 1.0f, 1.0f, color.a);
        hand.OutlinePx = std::round(3 * dp);
        hand.OutlineColor = glm::vec4(glm::vec3(st.Ink), color.a);
        hand.Solid = true;
        out.Add(hand);
        return;
    } else {
        b.Radii = glm::vec4(14 * dp);
    }
    out.Add(b);
}

void AddText(const Engine::UIDrawItem& it, const UiStyle& st, UiDrawList& out) {
    if (it.Text.empty() || it.Alpha <= 0.0f) return;
    if (it.Text == "\u261D") {
        // The tutorial hand as a text node: a white hand with an ink edge
        // reads over any ground, an outline glyph alone does not.
        UiText hand;
        hand.Text = it.Text;
        hand.Rect = glm::vec4(it.Rect.X, it.Rect.Y, it.Rect.Width, it.Rect.Height);
        hand.Px = std::max(6.0f, std::round(float(it.FontSize) * CanvasScale(it)));
        hand.Color = glm::vec4(1.0f, 1.0f, 1.0f, it.Alpha);
        hand.OutlinePx = std::round(3 * st.PixelsPerDp);
        hand.OutlineColor = glm::vec4(glm::vec3(st.Ink), it.Alpha);
        hand.Solid = true;
        out.Add(hand);
        return;
    }
    const float px = std::max(6.0f, std::round(float(it.FontSize) * CanvasScale(it)));
    const bool bold = it.Font.find("Bold") != std::string::npos;
    // Only a box with room for a second line wraps; a one-line box (the
    // HUD's title) keeps its line, set smaller by the renderer if need be.
    const bool wraps = it.Rect.Height >= 2.0f * std::round(px * 1.25f);
    std::vector<std::string> lines;
    size_t start = 0;
    // An empty piece, as between two newlines or after a final one, still comes back from WrapLine
    // as one empty line, so blank lines keep their height.
    while (true) {
        const size_t nl = it.Text.find('\n', start);
        const std::string line = it.Text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Width 0 tells WrapLine to leave the piece whole. At 20 px a line is 25 high, so a box
        // must be at least 50 high before its text wraps.
        for (std::string& piece : WrapLine(line, wraps ? it.Rect.Width : 0.0f, px, bold, st))
            lines.push_back(std::move(piece));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    using A = Engine::TextAlign;
    const A a = it.Alignment;
    TextAlign h = TextAlign::Center;
    if (a == A::TopLeft || a == A::Left || a == A::BottomLeft) h = TextAlign::Left;
    if (a == A::TopRight || a == A::Right || a == A::BottomRight) h = TextAlign::Right;
    const float lineH = std::round(px * 1.25f);
    const float blockH = lineH * float(lines.size());
    // With a 100 high box and a 50 high block, centring gives Y + 75, which leaves 25 above and 25
    // below.
    float top;  // top of the block, y up
    if (a == A::TopLeft || a == A::Top || a == A::TopRight)
        top = it.Rect.Y + it.Rect.Height;
    else if (a == A::BottomLeft || a == A::Bottom || a == A::BottomRight)
        top = it.Rect.Y + blockH;
    else
        top = it.Rect.Y + (it.Rect.Height + blockH) * 0.5f;
    for (size_t i = 0; i < lines.size(); ++i) {
        UiText t;
        t.Text = lines[i];
        t.Px = px;
        t.Bold = bold;
        t.Color = glm::vec4(glm::vec3(it.Color), it.Alpha);
        t.Align = h;
        // The rectangle's y is its lower edge, hence i + 1: the first line of that block spans Y +
        // 50 to Y + 75.
        t.Rect = glm::vec4(it.Rect.X, top - lineH * float(i + 1), it.Rect.Width, lineH);
        out.Add(t);
    }
}

float EstimateWidth(const std::string& text, float px, bool bold) {
    size_t glyphs = 0;
    // Counts code points, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // skipped, so the three bytes of U+261D count as one.
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
    return float(glyphs) * px * (bold ? 0.66f : 0.6f);
}

}  // namespace

// Greedy fill: a word joins the current piece while the joined text still measures within width.
// With 6 px per glyph and width 35, "aa bb cc" is 48 wide; "aa bb" fits at 30, so "cc" starts a
// new piece. A line that fits as a whole is returned untouched, inner spaces included.
std::vector<std::string> WrapLine(const std::string& line, float width, float px, bool bold, const UiStyle& style) {
    auto measure = [&](const std::string& t) {
        return style.MeasureText ? style.MeasureText(t, px, bold) : EstimateWidth(t, px, bold);
    };
    std::vector<std::string> out;
    if (width <= 0.0f || measure(line) <= width) {
        out.push_back(line);
        return out;
    }
    std::string current;
    size_t i = 0;
    while (i <= line.size()) {
        const size_t sp = std::min(line.find(' ', i), line.size());
        const std::string word = line.substr(i, sp - i);
        i = sp + 1;
        // Runs of spaces give empty words; dropping them leaves one space between words once a
        // line is wrapped.
        if (word.empty()) continue;
        const std::string joined = current.empty() ? word : current + " " + word;
        // An empty current takes the word whatever its width, so a word that is too wide stands
        // alone and no empty piece is pushed before it.
        if (current.empty() || measure(joined) <= width) {
            current = joined;
        } else {
            out.push_back(current);
            current = word;
        }
    }
    // A line of nothing but spaces that is too wide leaves both empty; the caller still gets one
    // piece.
    if (!current.empty() || out.empty()) out.push_back(current);
    return out;
}

void BuildUiDrawList(const Engine::UISnapshot& snapshot, const UiStyle& style, UiDrawList& out) {
    out.Clear();
    for (const Engine::UIDrawItem& it : snapshot.Items) {
        if (it.Alpha <= 0.0f) continue;
        if (it.Kind == Engine::UIGraphicKind::Text)
            AddText(it, style, out);
        else
            AddImage(it, style, out);
    }
}

}  // namespace Desktop

#else

namespace Desktop {
// Clearing still matters here: items left from an earlier fill would otherwise stay in the list.
void BuildUiDrawList(const Engine::UISnapshot&, const UiStyle&, UiDrawList& out) { out.Clear(); }
}  // namespace Desktop

#endif

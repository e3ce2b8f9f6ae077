#include "platform/desktop/UiSnapshotAdapter.h"

#ifdef KW_UI_AVAILABLE

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "platform/UI.h"

namespace Desktop {

namespace {

UiIcon IconByName(std::string_view n) {
    if (n == "Icon/Pause") return UiIcon::Pause;
    if (n == "Icon/Reset") return UiIcon::Reset;
    if (n == "Icon/Skip") return UiIcon::Skip;
    if (n == "Icon/Close") return UiIcon::Close;
    if (n == "Icon/Play") return UiIcon::Play;
    if (n == "Icon/Check") return UiIcon::Check;
    return UiIcon::None;
}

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
    if (it.IsButton && it.Pressed) {
        const glm::vec2 c(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
        rect.z *= 0.94f;
        rect.w *= 0.94f;
        rect.x = c.x - rect.z * 0.5f;
        rect.y = c.y - rect.w * 0.5f;
        color = glm::vec4(glm::vec3(color) * 0.92f, color.a);
    }
    if (it.IsButton && !it.Interactable) color.a *= 0.4f;
    if (it.Filled) rect.z *= std::clamp(it.FillAmount, 0.0f, 1.0f);
    if (rect.z <= 0.0f || rect.w <= 0.0f) return;

    UiBox b;
    b.Rect = rect;
    b.Fill = color;
    const std::string& s = it.Sprite;
    const float shortSide = std::min(rect.z, rect.w);
    if (s.empty()) {
        // A plain rectangle.
    } else if (s == "Round") {
        b.Radii = glm::vec4(14 * dp);
    } else if (s == "Button") {
        b.Radii = glm::vec4(14 * dp);
        b.Border = glm::vec4(glm::vec3(st.Ink), color.a);
        b.BorderWidth = 2 * dp;
        b.ShadowOffset = 2 * dp;
        b.ShadowBlur = 4 * dp;
        b.ShadowAlpha = 0.18f * color.a;
    } else if (s == "Primary" || s == "Pill") {
        b.Radii = glm::vec4(shortSide * 0.5f);
        if (s == "Primary") {
            b.ShadowOffset = 3 * dp;
            b.ShadowBlur = 6 * dp;
            b.ShadowAlpha = 0.22f * color.a;
        }
    } else if (s == "Card") {
        b.Radii = glm::vec4(24 * dp);
        b.ShadowOffset = 4 * dp;
        b.ShadowBlur = 16 * dp;
        b.ShadowAlpha = 0.30f * color.a;
    } else if (s == "Circle") {
        b.Radii = glm::vec4(shortSide * 0.5f);
    } else if (s == "Countdown") {
        b.Fill = glm::vec4(0.0f);
        b.Border = color;
        b.Icon = UiIcon::CountdownArc;
        b.IconParam = it.FillAmount;
        b.IconSize = 1.0f;
        b.Rect = glm::vec4(it.Rect.X, it.Rect.Y, it.Rect.Width, it.Rect.Height);
    } else if (UiIcon icon = IconByName(s); icon != UiIcon::None) {
        b.Fill = glm::vec4(0.0f);
        b.Border = color;
        b.Icon = icon;
        b.IconSize = 0.9f;
    } else {
        b.Radii = glm::vec4(14 * dp);
    }
    out.Add(b);
}

void AddText(const Engine::UIDrawItem& it, UiDrawList& out) {
    if (it.Text.empty() || it.Alpha <= 0.0f) return;
    const float px = std::max(6.0f, std::round(float(it.FontSize) * CanvasScale(it)));
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t nl = it.Text.find('\n', start);
        lines.push_back(it.Text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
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
        t.Bold = it.Font.find("Bold") != std::string::npos;
        t.Color = glm::vec4(glm::vec3(it.Color), it.Alpha);
        t.Align = h;
        t.Rect = glm::vec4(it.Rect.X, top - lineH * float(i + 1), it.Rect.Width, lineH);
        out.Add(t);
    }
}

}  // namespace

void BuildUiDrawList(const Engine::UISnapshot& snapshot, const UiStyle& style, UiDrawList& out) {
    out.Clear();
    for (const Engine::UIDrawItem& it : snapshot.Items) {
        if (it.Alpha <= 0.0f) continue;
        if (it.Kind == Engine::UIGraphicKind::Text)
            AddText(it, out);
        else
            AddImage(it, style, out);
    }
}

}  // namespace Desktop

#else

namespace Desktop {
void BuildUiDrawList(const Engine::UISnapshot&, const UiStyle&, UiDrawList& out) { out.Clear(); }
}  // namespace Desktop

#endif

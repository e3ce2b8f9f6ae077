/*
 * Fills a theme's colours, light and sky settings from serialized fields, turning hex text into
 * 0-1 colour channels and reporting bad values through the field reader.
 */
#include "puzzle/ThemeEnvironment.h"

#include <cctype>

// Writes out only once every digit has parsed, so a rejected text leaves the caller's colour as it
// was.
bool ThemeEnvironment::ParseHexColor(const std::string& text, glm::vec4& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 1 because the seven-character form has no fourth pair.
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            // The unsigned char cast matters: tolower is undefined for negative char values.
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return false;
            v = v * 16 + d;
        }
        // "#FF8000" gives 255, 128 and 0, stored as 1.0, about 0.502 and 0.0.
        ch[k] = static_cast<float>(v) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

void ThemeEnvironment::LoadFields(Engine::Fields& f) {
    f.Read("ThemeName", ThemeName);
    f.Read("Mood", Mood);
    auto color = [&f](const char* name, glm::vec4& out) {
        std::string text;
        // When Raw yields null, the colour keeps its current value and no error is raised.
        if (const auto* j = f.Raw(name)) {
            if (!j->is_string() || !ParseHexColor(j->get<std::string>(), out))
                f.Error(name, "expected a colour \"#RRGGBB\"");
        }
        (void)text;
    };
    color("Ground", Ground);
    color("SkyTop", SkyTop);
    color("SkyBottom", SkyBottom);
    color("RodColor", RodColor);
    color("Accent", Accent);
    color("KeyTint", KeyTint);
    f.Read("KeyDirection", KeyDirection);
    f.Read("KeyIntensity", KeyIntensity);
    f.Read("SkyAmbient", SkyAmbient);
    f.Read("KeyTintStrength", KeyTintStrength);
    f.Read("GroundMotif", GroundMotif);
    // Tested before normalizing, since a zero vector would divide by zero.
    if (glm::length(KeyDirection) <= 0.0f)
        f.Error("KeyDirection", "must not be zero");
    else
        KeyDirection = glm::normalize(KeyDirection);
    if (KeyIntensity < 0.0f || SkyAmbient < 0.0f) f.Error("KeyIntensity", "light levels must not be negative");
}

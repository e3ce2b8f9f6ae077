#pragma once
// A theme environment as the renderer reads it: ground, sky gradient, rod and accent colours,
// the key light and the ground motif. Sits at the root of "Theme/Scene_N".
#include <string>

#include "platform/Engine.h"

class ThemeEnvironment : public Engine::Component {
public:
    std::string ThemeName;
    std::string Mood;
    glm::vec4 Ground{1.0f};
    glm::vec4 SkyTop{1.0f};
    glm::vec4 SkyBottom{1.0f};
    glm::vec4 RodColor{1.0f};
    glm::vec4 Accent{1.0f};
    glm::vec4 KeyTint{1.0f};
    glm::vec3 KeyDirection{-0.45f, 1.0f, 0.35f};  // towards the light, normalised on load
    float KeyIntensity = 0.75f;
    float SkyAmbient = 0.35f;
    float KeyTintStrength = 0.25f;
    std::string GroundMotif;

    // "#RRGGBB" or "#RRGGBBAA" to 0..1 channels; false on anything else.
    static bool ParseHexColor(const std::string& text, glm::vec4& out);

    void LoadFields(Engine::Fields& f) override;
};

/*
 * Steps opacity fades across frames and gives small helpers for sprites, the device model and
 * scene trees. FadeIn holds the whole fade and FadeOut hands over to it, so the direction comes
 * from the target alpha alone.
 */
#include "framework/CUtils.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "framework/TransformExtension.h"

Engine::Routine CUtils::FadeIn(Engine::Ref<Engine::UIGroup> group, float alpha, float duration) {
    if (!group) co_return;
    const float from = group->GetAlpha();
    float t = 0.0f;
    while (t < duration) {
        t += static_cast<float>(group->GetWorld().DeltaTime());
        // From 1 to 0 over 2 seconds, t = 0.5 gives 1 + (0 - 1) * 0.25 = 0.75. The min keeps a
        // long last frame from overshooting.
        group->SetAlpha(from + (alpha - from) * std::min(t / duration, 1.0f));
        co_await Engine::NextFrame();
        // The group may have been destroyed while the routine was suspended.
        if (!group) co_return;
    }
    group->SetAlpha(alpha);
}

Engine::Routine CUtils::FadeOut(Engine::Ref<Engine::UIGroup> group, float alpha, float duration) {
    return FadeIn(group, alpha, duration);
}

void CUtils::SetOpacity(Engine::SpriteRenderer& sprite, float opacity) { sprite.Color.a = opacity; }

void CUtils::SetOpacity(Engine::UIImage& image, float opacity) { image.SetOpacity(opacity); }

void CUtils::SetSpriteOpacityWithChildren(Engine::ObjectRef object, float opacity) {
    Engine::GameObject* go = object.Get();
    if (!go) return;
    if (auto sprite = go->GetComponent<Engine::SpriteRenderer>()) SetOpacity(*sprite, opacity);
    // Goes one level down; grandchildren keep their opacity.
    for (const Engine::ObjectRef& child : go->GetTransform().Children()) {
        Engine::GameObject* c = child.Get();
        if (!c) continue;
        if (auto sprite = c->GetComponent<Engine::SpriteRenderer>()) SetOpacity(*sprite, opacity);
    }
}

bool CUtils::IsIpad() {
    std::string model;
    // The cast matters because tolower is undefined for a negative char.
    for (char c : Engine::Device::Model()) model += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view trimmed = model;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    return trimmed.starts_with("ipad");
}

std::vector<Engine::ObjectRef> CUtils::GetAllSceneObjects(const Engine::Transform& root) {
    return TransformExtension::GetAllChildren(root);
}

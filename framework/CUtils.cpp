#include "framework/CUtils.h"

#include <cctype>
#include <string>
#include <string_view>

#include "framework/TransformExtension.h"

void CUtils::SetOpacity(Engine::SpriteRenderer& sprite, float opacity) { sprite.Color.a = opacity; }

void CUtils::SetSpriteOpacityWithChildren(Engine::ObjectRef object, float opacity) {
    Engine::GameObject* go = object.Get();
    if (!go) return;
    if (auto sprite = go->GetComponent<Engine::SpriteRenderer>()) SetOpacity(*sprite, opacity);
    for (const Engine::ObjectRef& child : go->GetTransform().Children()) {
        Engine::GameObject* c = child.Get();
        if (!c) continue;
        if (auto sprite = c->GetComponent<Engine::SpriteRenderer>()) SetOpacity(*sprite, opacity);
    }
}

bool CUtils::IsIpad() {
    std::string model;
    for (char c : Engine::Device::Model()) model += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view trimmed = model;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    return trimmed.starts_with("ipad");
}

std::vector<Engine::ObjectRef> CUtils::GetAllSceneObjects(const Engine::Transform& root) {
    return TransformExtension::GetAllChildren(root);
}

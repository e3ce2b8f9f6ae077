#pragma once
// Templates: stored scene objects (stages, themes, screens, effects) kept as
// JSON files under the resources root and copied into the world on demand.
//
//   { "name": "Rod", "active": true, "layer": 8,
//     "position": [0, 0, 0], "rotation": [0, 90, 0] (euler degrees, or
//     [x, y, z, w] quaternion), "scale": [1, 1, 1],
//     "components": [ { "type": "Rod", "fields": { "CupRadius": 0.4 } } ],
//     "children": [ ... ] }
//
// Components are created by type name through the ComponentRegistry and read
// their fields with Fields. References to other objects of the same copy are
// paths from the template's root ("Rods/Rod_1"; "" is the root itself). A
// template with any error (bad JSON, unknown type, wrong or unknown field,
// broken reference) is rejected whole: the message names the file, the
// object path and the field, and nothing is created.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace Engine {

class World;

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static ComponentRegistry& Instance();
    template <class T>
    void Register(const std::string& typeName) {
        m_factories[typeName] = [] { return std::unique_ptr<Component>(new T()); };
    }
    void Register(const std::string& typeName, Factory f) { m_factories[typeName] = std::move(f); }
    std::unique_ptr<Component> Create(const std::string& typeName) const;
    bool Has(const std::string& typeName) const { return m_factories.count(typeName) != 0; }

private:
    std::map<std::string, Factory> m_factories;
};

// A template file as loaded: its JSON and the path it came from.
struct TemplateData {
    std::string ResourcePath;
    std::string File;
    nlohmann::json Root;
};

// A field naming a template by resource path, loaded when first used.
struct TemplateRef {
    std::string ResourcePath;
    bool Empty() const { return ResourcePath.empty(); }
};

class Fields {
public:
    Fields(const nlohmann::json* fields, std::string context);

    // Each Read leaves the value as it is when the field is absent, and
    // reports an error when it is present with the wrong type.
    void Read(const char* name, bool& out);
    void Read(const char* name, int& out);
    void Read(const char* name, float& out);
    void Read(const char* name, double& out);
    void Read(const char* name, std::string& out);
    void Read(const char* name, glm::vec2& out);
    void Read(const char* name, glm::vec3& out);
    void Read(const char* name, glm::vec4& out);
    void Read(const char* name, glm::quat& out);
    void Read(const char* name, std::vector<int>& out);
    void Read(const char* name, std::vector<float>& out);
    void Read(const char* name, std::vector<std::vector<int>>& out);
    void Read(const char* name, std::vector<glm::vec3>& out);
    void Read(const char* name, TemplateRef& out);
    // Raw access for structured fields; the component reports its own errors.
    const nlohmann::json* Raw(const char* name);

    // References, resolved once every object of the copy exists.
    void ReadRef(const char* name, ObjectRef& out);
    template <class T>
    void ReadRef(const char* name, Ref<T>& out) {
        ReadPath(name, [&out](GameObject& go) -> bool {
            out = go.GetComponent<T>();
            return static_cast<bool>(out);
        });
    }
    template <class T>
    void ReadRefList(const char* name, std::vector<Ref<T>>& out) {
        ReadPathList(name, [&out](GameObject& go) -> bool {
            auto r = go.GetComponent<T>();
            if (r) out.push_back(r);
            return static_cast<bool>(r);
        });
    }

    void Error(const std::string& field, const std::string& what);
    bool HasErrors() const { return !m_errors.empty(); }
    const std::vector<std::string>& Errors() const { return m_errors; }
    std::vector<std::string> UnreadFields() const;

    using Resolver = std::function<bool(GameObject&)>;
    struct PendingRef {
        std::string Field;
        std::string Path;
        Resolver Resolve;
    };
    std::vector<PendingRef>& Pending() { return m_pending; }

private:
    void ReadPath(const char* name, Resolver r);
    void ReadPathList(const char* name, Resolver r);
    const nlohmann::json* Take(const char* name);
    const nlohmann::json* m_fields;
    std::string m_context;
    std::vector<std::string> m_read;
    std::vector<std::string> m_errors;
    std::vector<PendingRef> m_pending;
};

struct InstantiateResult {
    ObjectRef Root;
    std::string Error;  // empty on success
    explicit operator bool() const { return static_cast<bool>(Root); }
};

class Templates {
public:
    // Loads (and caches) the template at a resource path.
    static std::shared_ptr<const TemplateData> Load(const std::string& resourcePath, std::string& error);
    // Copies a template under parent (keeping its local placement).
    static InstantiateResult Instantiate(World& world, const std::string& resourcePath, ObjectRef parent = {});
    static InstantiateResult Instantiate(World& world, const TemplateData& data, ObjectRef parent = {});
    // For tests and tools: a template given as JSON text.
    static InstantiateResult InstantiateJson(World& world, const std::string& json, const std::string& name,
                                             ObjectRef parent = {});
    static void ClearCache();
};

}  // namespace Engine

/*
 * Turns JSON templates into trees of scene objects. Templates loads and caches the parsed JSON,
 * Builder walks it to create staged objects and components, and Fields hands each component its
 * values while collecting errors, the keys read and object references. References are looked up
 * after the whole tree exists, since one may point at an object built later. The result is all or
 * nothing: with no errors the tree is committed, otherwise it is discarded and the first error is
 * returned.
 */
#include "platform/engine/Template.h"

#include <algorithm>
#include <map>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/engine/CallOut.h"
#include "platform/engine/World.h"

namespace Engine {

using nlohmann::json;

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry r;
    return r;
}

// An unregistered name gives null, which the builder reports as an unknown component type.
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) const {
    auto it = m_factories.find(typeName);
    if (it == m_factories.end()) return nullptr;
    return it->second();
}

// ---------------------------------------------------------------- fields

Fields::Fields(const json* fields, std::string context) : m_fields(fields), m_context(std::move(context)) {}

// The readers go through here. The name is noted even when the key is absent, so UnreadFields
// lists just the keys that nothing asked for, such as a misspelt one. A null result means absent,
// and the readers then leave their target at its default.
const json* Fields::Take(const char* name) {
    m_read.emplace_back(name);
    if (!m_fields || !m_fields->is_object()) return nullptr;
    auto it = m_fields->find(name);
    return it == m_fields->end() ? nullptr : &*it;
}

const json* Fields::Raw(const char* name) { return Take(name); }

// Errors are gathered, not thrown, so one pass can report several. Context "Board Camera" and
// field "Size" give a message starting "Board Camera.Size: ".
void Fields::Error(const std::string& field, const std::string& what) {
    m_errors.push_back(m_context + "." + field + ": " + what);
}

std::vector<std::string> Fields::UnreadFields() const {
    std::vector<std::string> out;
    if (!m_fields || !m_fields->is_object()) return out;
    for (auto it = m_fields->begin(); it != m_fields->end(); ++it)
        if (std::find(m_read.begin(), m_read.end(), it.key()) == m_read.end()) out.push_back(it.key());
    return out;
}

namespace {
// NaN fails the first test; an infinity fails the second, because infinity minus itself is NaN.
bool Finite(double v) { return v == v && v - v == 0.0; }

// Needs exactly N finite numbers. On failure out may be partly filled, so callers read into a
// local array and copy it only on success.
template <int N>
bool ReadFloats(const json& j, float (&out)[N]) {
    if (!j.is_array() || j.size() != N) return false;
    for (int i = 0; i < N; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) return false;
        const double v = j[static_cast<size_t>(i)].get<double>();
        if (!Finite(v)) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}
}  // namespace

void Fields::Read(const char* name, bool& out) {
    if (const json* j = Take(name)) {
        if (j->is_boolean())
            out = j->get<bool>();
        else
            Error(name, "expected true or false");
    }
}

void Fields::Read(const char* name, int& out) {
    if (const json* j = Take(name)) {
        // The range is tested at 64 bits before narrowing, so 2147483648 is an error rather than a
        // wrapped value. 3.0 is refused too, because it is parsed as floating point.
        if (j->is_number_integer() && j->get<int64_t>() >= INT32_MIN && j->get<int64_t>() <= INT32_MAX)
            out = static_cast<int>(j->get<int64_t>());
        else
            Error(name, "expected a 32-bit integer");
    }
}

void Fields::Read(const char* name, float& out) {
    if (const json* j = Take(name)) {
        if (j->is_number() && Finite(j->get<double>()))
            out = static_cast<float>(j->get<double>());
        else
            Error(name, "expected a finite number");
    }
}

void Fields::Read(const char* name, double& out) {
    if (const json* j = Take(name)) {
        if (j->is_number() && Finite(j->get<double>()))
            out = j->get<double>();
        else
            Error(name, "expected a finite number");
    }
}

void Fields::Read(const char* name, std::string& out) {
    if (const json* j = Take(name)) {
        if (j->is_string())
            out = j->get<std::string>();
        else
            Error(name, "expected a string");
    }
}

void Fields::Read(const char* name, glm::vec2& out) {
    if (const json* j = Take(name)) {
        float v[2];
        if (ReadFloats<2>(*j, v))
            out = {v[0], v[1]};
        else
            Error(name, "expected [x, y]");
    }
}

void Fields::Read(const char* name, glm::vec3& out) {
    if (const json* j = Take(name)) {
        float v[3];
        if (ReadFloats<3>(*j, v))
            out = {v[0], v[1], v[2]};
        else
            Error(name, "expected [x, y, z]");
    }
}

void Fields::Read(const char* name, glm::vec4& out) {
    if (const json* j = Take(name)) {
        float v[4];
        if (ReadFloats<4>(*j, v))
            out = {v[0], v[1], v[2], v[3]};
        else
            Error(name, "expected [x, y, z, w]");
    }
}

void Fields::Read(const char* name, glm::quat& out) {
    if (const json* j = Take(name)) {
        float v[4];
        // The JSON lists x, y, z, w while the glm constructor takes w first. All zeros are refused
        // because a zero length cannot be normalized; [0, 0, 0, 2] becomes the identity.
        if (ReadFloats<4>(*j, v) && (v[0] != 0 || v[1] != 0 || v[2] != 0 || v[3] != 0))
            out = glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
        else
            Error(name, "expected a quaternion [x, y, z, w]");
    }
}

void Fields::Read(const char* name, std::vector<int>& out) {
    if (const json* j = Take(name)) {
        // Filled aside and moved over at the end, so a bad element leaves the caller's list as it
        // was instead of half replaced. The other list readers follow the same pattern.
        std::vector<int> v;
        bool ok = j->is_array();
        if (ok)
            for (auto& e : *j) {
                if (!e.is_number_integer()) {
                    ok = false;
                    break;
                }
                v.push_back(e.get<int>());
            }
        if (ok)
            out = std::move(v);
        else
            Error(name, "expected a list of integers");
    }
}

void Fields::Read(const char* name, std::vector<float>& out) {
    if (const json* j = Take(name)) {
        std::vector<float> v;
        bool ok = j->is_array();
        if (ok)
            for (auto& e : *j) {
                if (!e.is_number() || !Finite(e.get<double>())) {
                    ok = false;
                    break;
                }
                v.push_back(e.get<float>());
            }
        if (ok)
            out = std::move(v);
        else
            Error(name, "expected a list of finite numbers");
    }
}

void Fields::Read(const char* name, std::vector<std::vector<int>>& out) {
    if (const json* j = Take(name)) {
        std::vector<std::vector<int>> v;
        bool ok = j->is_array();
        if (ok)
            for (auto& row : *j) {
                if (!row.is_array()) {
                    ok = false;
                    break;
                }
                std::vector<int> r;
                for (auto& e : row) {
                    if (!e.is_number_integer()) {
                        // The break leaves just the inner loop; later rows are still walked, but
                        // ok stays false and the result is dropped.
                        ok = false;
                        break;
                    }
                    r.push_back(e.get<int>());
                }
                v.push_back(std::move(r));
            }
        if (ok)
            out = std::move(v);
        else
            Error(name, "expected a list of lists of integers");
    }
}

void Fields::Read(const char* name, std::vector<glm::vec3>& out) {
    if (const json* j = Take(name)) {
        std::vector<glm::vec3> v;
        bool ok = j->is_array();
        if (ok)
            for (auto& e : *j) {
                float f[3];
                if (!ReadFloats<3>(e, f)) {
                    ok = false;
                    break;
                }
                v.push_back({f[0], f[1], f[2]});
            }
        if (ok)
            out = std::move(v);
        else
            Error(name, "expected a list of [x, y, z]");
    }
}

// Only the path is stored; the template it names is not loaded or checked here.
void Fields::Read(const char* name, TemplateRef& out) {
    if (const json* j = Take(name)) {
        if (j->is_string())
            out.ResourcePath = j->get<std::string>();
        else
            Error(name, "expected a resource path");
    }
}

// The resolver writes to out after LoadFields has returned, so out must still exist then, as a
// member of the component does; a local variable would not.
void Fields::ReadRef(const char* name, ObjectRef& out) {
    ReadPath(name, [&out](GameObject& go) -> bool {
        out = go.Self();
        return true;
    });
}

void Fields::ReadPath(const char* name, Resolver r) {
    if (const json* j = Take(name)) {
        // An explicit null means no reference: it counts as read and leaves the target untouched.
        if (j->is_null()) return;
        if (j->is_string())
            m_pending.push_back({name, j->get<std::string>(), std::move(r)});
        else
            Error(name, "expected an object path");
    }
}

void Fields::ReadPathList(const char* name, Resolver r) {
    if (const json* j = Take(name)) {
        if (!j->is_array()) {
            Error(name, "expected a list of object paths");
            return;
        }
        for (auto& e : *j) {
            if (!e.is_string()) {
                Error(name, "expected a list of object paths");
                return;
            }
            // Each entry gets its own copy of the resolver, which is later called once per path,
            // in list order.
            m_pending.push_back({name, e.get<std::string>(), r});
        }
    }
}

// ---------------------------------------------------------------- building

namespace {
struct Builder {
    World& W;
    std::string File;
    std::vector<std::string> Errors;
    struct Deferred {
        std::string Context;
        Fields::PendingRef Ref;
    };
    std::vector<Deferred> Refs;

    void Err(const std::string& where, const std::string& what) { Errors.push_back(File + ": " + where + ": " + what); }

    // Most errors do not stop the walk, so one attempt can report mistakes across the tree. path
    // is the parent's path and serves to label errors: "Board" with a child "Cell" gives
    // "Board/Cell".
    void Build(const json& node, ObjectRef parent, const std::string& path, ObjectRef& created) {
        if (!node.is_object()) {
            Err(path.empty() ? "(root)" : path, "an object must be a JSON object");
            return;
        }
        std::string name = "Object";
        if (auto it = node.find("name"); it != node.end()) {
            if (it->is_string())
                name = it->get<std::string>();
            else
                Err(path, "name: expected a string");
        }
        const std::string here = path.empty() ? name : path + "/" + name;
        ObjectRef obj = W.CreateStagedObject(name, parent);
        // Set before the checks that follow, so that after an error the caller still has the root
        // to discard.
        created = obj;
        GameObject& go = *obj.Get();
        static const char* known[] = {"name",     "active", "layer",      "position",
                                      "rotation", "scale",  "components", "children"};
        // The keys are matched against a fixed list, since name, components and children are read
        // past Fields and would show up there as unread.
        for (auto it = node.begin(); it != node.end(); ++it)
            if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
                std::end(known))
                Err(here, "unknown key \"" + it.key() + "\"");

        Fields own(&node, here);
        bool active = true;
        own.Read("active", active);
        go.SetActive(active);  // staged: no lifecycle runs
        int layer = 0;
        own.Read("layer", layer);
        if (layer < 0 || layer > 31) own.Error("layer", "must be 0 to 31");
        go.SetLayer(layer);
        glm::vec3 pos{0.0f}, scale{1.0f};
        own.Read("position", pos);
        own.Read("scale", scale);
        go.GetTransform().SetLocalPosition(pos);
        go.GetTransform().SetLocalScale(scale);
        if (auto it = node.find("rotation"); it != node.end()) {
            // Four elements are taken as a quaternion; everything else goes to the three-number
            // reader as Euler angles, which also reports a wrong shape.
            if (it->is_array() && it->size() == 4) {
                glm::quat q{1, 0, 0, 0};
                own.Read("rotation", q);
                go.GetTransform().SetLocalRotation(q);
            } else {
                glm::vec3 e{0.0f};
                own.Read("rotation", e);
                go.GetTransform().SetLocalEulerAngles(e);
            }
        }
        // These messages already carry the object's path, so only the file name is put in front.
        for (auto& e : own.Errors()) Errors.push_back(File + ": " + e);

        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) {
                Err(here, "components: expected a list");
            } else {
                for (auto& cj : *it) BuildComponent(cj, obj, here);
            }
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) {
                Err(here, "children: expected a list");
            } else {
                // Children come after this object's components, each built with its whole subtree
                // before the next.
                for (auto& child : *it) {
                    ObjectRef c;
                    Build(child, obj, here, c);
                }
            }
        }
    }

    void BuildComponent(const json& cj, ObjectRef obj, const std::string& here) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Err(here, "a component needs a \"type\" string");
            return;
        }
        const std::string type = cj["type"].get<std::string>();
        for (auto it = cj.begin(); it != cj.end(); ++it)
            if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled")
                Err(here + " " + type, "unknown key \"" + it.key() + "\"");
        auto comp = ComponentRegistry::Instance().Create(type);
        if (!comp) {
            Err(here, "unknown component type \"" + type + "\"");
            return;
        }
        const json* fields = nullptr;
        if (auto f = cj.find("fields"); f != cj.end()) {
            // Leaving here destroys the component, which has not been attached to the object yet.
            if (!f->is_object()) {
                Err(here + " " + type, "fields: expected an object");
                return;
            }
            fields = &*f;
        }
        // Taken before the move, since comp is empty once it has been handed to the world.
        Component* raw = comp.get();
        W.AddStagedComponent(obj, std::move(comp));
        if (auto e = cj.find("enabled"); e != cj.end()) {
            if (e->is_boolean())
                raw->SetEnabled(e->get<bool>());
            else
                Err(here + " " + type, "enabled: expected true or false");
        }
        Fields f(fields, here + " " + type);
        // An exception from a component's own loading becomes one more error, so the build goes on
        // and the staged tree can still be discarded.
        try {
            raw->LoadFields(f);
        } catch (...) {
            f.Error("(fields)", ExceptionText(std::current_exception()));
        }
        for (auto& e : f.Errors()) Errors.push_back(File + ": " + e);
        for (auto& u : f.UnreadFields()) Err(here + " " + type + "." + u, "unknown field");
        // Copied out with a label, because f ends with this call while the references wait for the
        // whole tree.
        for (auto& p : f.Pending()) Refs.push_back({here + " " + type + "." + p.Field, p});
    }

    // Runs only after an error-free build. Paths start at the template's root, not at the
    // component's object, so the same path means the same target wherever it is written in the
    // template.
    void Resolve(ObjectRef root) {
        for (auto& d : Refs) {
            GameObject* rootObj = root.Get();
            ObjectRef target = rootObj ? rootObj->GetTransform().Find(d.Ref.Path) : ObjectRef{};
            if (!target) {
                Err(d.Context, "no object at path \"" + d.Ref.Path + "\"");
                continue;
            }
            // A resolver answers false when the object exists but does not have what the field
            // needs; the one made by ReadRef accepts whatever object is found.
            if (!d.Ref.Resolve(*target.Get()))
                Err(d.Context, "the object at \"" + d.Ref.Path + "\" lacks the component");
        }
    }
};

// Keyed by the path as asked for. Shared ownership lets ClearCache run while a caller still holds
// an entry.
std::map<std::string, std::shared_ptr<const TemplateData>>& Cache() {
    static std::map<std::string, std::shared_ptr<const TemplateData>> c;
    return c;
}
}  // namespace

// error is written only on failure. Failures are not cached, so a later call tries the file again;
// a success is served from memory until ClearCache, even if the file changes.
std::shared_ptr<const TemplateData> Templates::Load(const std::string& resourcePath, std::string& error) {
    if (auto it = Cache().find(resourcePath); it != Cache().end()) return it->second;
    auto file = Resources::Resolve(resourcePath);
    if (!file) {
        error = "template \"" + resourcePath + "\" not found under " + Resources::Root().string();
        return nullptr;
    }
    auto text = Resources::LoadText(resourcePath);
    if (!text) {
        error = file->string() + ": could not be read";
        return nullptr;
    }
    auto data = std::make_shared<TemplateData>();
    data->ResourcePath = resourcePath;
    data->File = file->string();
    try {
        data->Root = json::parse(*text);
    } catch (const json::parse_error& e) {
        error = data->File + ": not valid JSON: " + e.what();
        return nullptr;
    }
    Cache()[resourcePath] = data;
    return data;
}

void Templates::ClearCache() { Cache().clear(); }

InstantiateResult Templates::Instantiate(World& world, const std::string& resourcePath, ObjectRef parent) {
    std::string error;
    // This local pointer keeps the parsed data alive through the build, even if the cache is
    // cleared meanwhile.
    auto data = Load(resourcePath, error);
    if (!data) return {{}, error};
    return Instantiate(world, *data, parent);
}

InstantiateResult Templates::Instantiate(World& world, const TemplateData& data, ObjectRef parent) {
    Builder b{world, data.File.empty() ? data.ResourcePath : data.File, {}, {}};
    ObjectRef root;
    b.Build(data.Root, parent, "", root);
    if (b.Errors.empty()) b.Resolve(root);
    if (!b.Errors.empty()) {
        // A top-level value that is not a JSON object leaves root empty with an error recorded,
        // hence the test before discarding.
        if (root) world.DiscardStaged(root);
        std::string msg = b.Errors.front();
        // Three errors read as the first one followed by "(and 2 more)".
        if (b.Errors.size() > 1) msg += " (and " + std::to_string(b.Errors.size() - 1) + " more)";
        return {{}, msg};
    }
    world.CommitStaged(root);
    return {root, ""};
}

// The text is parsed afresh on each call and does not enter the cache; name stands in for the file
// in error messages.
InstantiateResult Templates::InstantiateJson(World& world, const std::string& text, const std::string& name,
                                             ObjectRef parent) {
    TemplateData data;
    data.ResourcePath = name;
    data.File = name;
    try {
        data.Root = json::parse(text);
    } catch (const json::parse_error& e) {
        return {{}, name + ": not valid JSON: " + e.what()};
    }
    return Instantiate(world, data, parent);
}

}  // namespace Engine

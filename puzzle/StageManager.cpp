/*
 * Turns level assets written as JSON into rods and ropes standing in the world. Assets are parsed
 * while the component's fields load, each into a record checked for shape; building comes later
 * and reads the first record that parsed. A build first destroys the earlier one, then
 * instantiates rods under this object and ropes under the solver root, checking what the parser
 * could not know, such as whether a rope number has a template. The two public lists hold what has
 * been built so far, so after a failed build they can be partly filled.
 */
#include "puzzle/StageManager.h"

#include "puzzle/Rod.h"
#include "puzzle/Rope.h"

namespace Knotwork {

using nlohmann::json;

namespace {
// Reads exactly n finite numbers. Subtracting a value from itself gives 0 for a finite number but
// NaN for an infinity or a NaN, which fails the comparison. On false, out may already hold the
// first few numbers, so callers use it only on true.
bool Vec(const json& j, int n, float* out) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) return false;
    for (int i = 0; i < n; ++i) {
        const json& e = j[static_cast<size_t>(i)];
        if (!e.is_number() || !(e.get<double>() - e.get<double>() == 0.0)) return false;
        out[i] = e.get<float>();
    }
    return true;
}

// A missing key counts as success and leaves out as it was, so the record's own default stands;
// only a key of the wrong type is an error. Bool below follows the same rule.
bool Int(const json& j, const char* key, int& out, std::string& error, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number_integer()) {
        error = where + "." + key + ": expected an integer";
        return false;
    }
    out = it->get<int>();
    return true;
}

bool Bool(const json& j, const char* key, bool& out, std::string& error, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
        error = where + "." + key + ": expected true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}
}  // namespace

bool LoadedLevel::FromJson(const json& j, LoadedLevel& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object with Rods and Ropes";
        return false;
    }
    // Everything is gathered in a local record and moved to out at the end, so a failure anywhere
    // leaves the caller's record untouched.
    LoadedLevel l;
    if (auto rods = j.find("Rods"); rods != j.end()) {
        if (!rods->is_array()) {
            error = "Rods: expected a list";
            return false;
        }
        for (size_t i = 0; i < rods->size(); ++i) {
            const json& r = (*rods)[i];
            const std::string w = "Rods[" + std::to_string(i) + "]";
            RodData d;
            float p[3];
            // The position is the one field a rod must give. The tests run in this order because
            // [] on a const json needs the key to be there.
            if (!r.is_object() || !r.contains("RodPosition") || !Vec(r["RodPosition"], 3, p)) {
                error = w + ".RodPosition: expected [x, y, z]";
                return false;
            }
            d.RodPosition = {p[0], p[1], p[2]};
            if (!Bool(r, "IsLocked", d.IsLocked, error, w) || !Int(r, "RodName", d.RodName, error, w)) return false;
            // Paths that is missing or not a list is passed over without an error. An entry that
            // is not an object still adds a default record, so the number of paths stays that of
            // the file.
            if (auto paths = r.find("Paths"); paths != r.end() && paths->is_array())
                for (auto& pj : *paths) {
                    RodPathData pd;
                    if (pj.is_object() && (!Bool(pj, "IsFull", pd.IsFull, error, w + ".Paths") ||
                                           !Int(pj, "RopeIndex", pd.RopeIndex, error, w + ".Paths")))
                        return false;
                    d.Paths.push_back(pd);
                }
            l.Rods.push_back(d);
        }
    }
    if (auto ropes = j.find("Ropes"); ropes != j.end()) {
        if (!ropes->is_array()) {
            error = "Ropes: expected a list";
            return false;
        }
        for (size_t i = 0; i < ropes->size(); ++i) {
            const json& r = (*ropes)[i];
            const std::string w = "Ropes[" + std::to_string(i) + "]";
            if (!r.is_object()) {
                error = w + ": expected an object";
                return false;
            }
            RopeData d;
            if (!Int(r, "RopeIndex", d.RopeIndex, error, w)) return false;
            if (auto it = r.find("RopeHandlePositions"); it != r.end()) {
                if (!it->is_array()) {
                    error = w + ".RopeHandlePositions: expected a list of [x, y, z]";
                    return false;
                }
                for (auto& e : *it) {
                    float p[3];
                    if (!Vec(e, 3, p)) {
                        error = w + ".RopeHandlePositions: expected a list of [x, y, z]";
                        return false;
                    }
                    d.RopeHandlePositions.push_back({p[0], p[1], p[2]});
                }
            }
            if (auto it = r.find("RopeHandleRotations"); it != r.end()) {
                if (!it->is_array()) {
                    error = w + ".RopeHandleRotations: expected a list of [x, y, z, w]";
                    return false;
                }
                for (auto& e : *it) {
                    float q[4];
                    if (!Vec(e, 4, q) || (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0)) {
                        error = w + ".RopeHandleRotations: expected a list of [x, y, z, w]";
                        return false;
                    }
                    // The file gives x, y, z, w while glm's constructor takes w first: [0, 0, 0,
                    // 1] becomes quat(1, 0, 0, 0), the identity. Normalising lets the file hold
                    // rounded or scaled values; all zeros were refused above, having no direction
                    // to scale.
                    d.RopeHandleRotations.push_back(glm::normalize(glm::quat(q[3], q[0], q[1], q[2])));
                }
            }
            if (auto it = r.find("RopeSolverData"); it != r.end()) {
                std::string e;
                if (!RopeSolverData::FromJson(*it, d.RopeSolverData, e)) {
                    error = w + ".RopeSolverData." + e;
                    return false;
                }
            }
            l.Ropes.push_back(std::move(d));
        }
    }
    out = std::move(l);
    return true;
}

void StageManager::LoadFields(Engine::Fields& f) {
    f.Read("mRodTemplate", mRodTemplate);
    if (const json* j = f.Raw("mRopeTemplates")) {
        bool ok = j->is_array();
        std::vector<Engine::TemplateRef> list;
        if (ok)
            for (auto& e : *j) {
                if (!e.is_string()) {
                    ok = false;
                    break;
                }
                list.push_back({e.get<std::string>()});
            }
        if (ok)
            mRopeTemplates = std::move(list);
        else
            f.Error("mRopeTemplates", "expected a list of resource paths");
    }
    if (const json* j = f.Raw("mLoadedLevels")) {
        if (!j->is_array()) {
            f.Error("mLoadedLevels", "expected a list of level assets");
        } else {
            for (size_t i = 0; i < j->size(); ++i) {
                const json* asset = &(*j)[i];
                json loaded;
                // asset points either at the inline entry or, for a path, at the json parsed from
                // that file; loaded is declared outside this block so the pointer stays valid
                // until FromJson has read it.
                if (asset->is_string()) {
                    auto text = Engine::Resources::LoadText(asset->get<std::string>());
                    try {
                        if (text) loaded = json::parse(*text);
                    } catch (const json::parse_error& e) {
                        f.Error("mLoadedLevels", asset->get<std::string>() + ": not valid JSON: " + e.what());
                        continue;
                    }
                    if (!text) {
                        f.Error("mLoadedLevels", asset->get<std::string>() + ": not found");
                        continue;
                    }
                    asset = &loaded;
                }
                LoadedLevel l;
                std::string error;
                // An asset that fails is reported and left out while the rest are still read, so
                // with a broken first entry the second becomes the front that LoadLevel builds
                // from.
                if (LoadedLevel::FromJson(*asset, l, error))
                    mLoadedLevels.push_back(std::move(l));
                else
                    f.Error("mLoadedLevels", "[" + std::to_string(i) + "]." + error);
            }
        }
    }
    if (const json* j = f.Raw("mLevels")) {
        if (!j->is_array()) f.Error("mLevels", "expected a list");
        // Declared beside the loaded levels and read by nothing; kept only for their counts.
        else
            mLevels.resize(j->size());
    }
    f.ReadRef("mSolverRoot", mSolverRoot);
}

namespace {
// Walks the tree and stops at an object with a Rope, whose own children are not searched. Objects
// on the way without a Rope are searched but not listed, so grouping objects under the solver root
// are not destroyed with the ropes.
void CollectRopeObjects(const Engine::GameObject& go, std::vector<Engine::ObjectRef>& out) {
    for (const Engine::ObjectRef& c : go.GetTransform().Children()) {
        const Engine::GameObject* child = c.Get();
        if (!child) continue;
        if (child->GetComponent<Rope>())
            out.push_back(c);
        else
            CollectRopeObjects(*child, out);
    }
}
}  // namespace

// The level number only appears in log messages. The old build is cleared before the check for an
// empty asset list, so a call without any asset still leaves the stage bare.
bool StageManager::LoadLevel(int level) {
    Engine::World& world = GetWorld();
    if (Engine::GameObject* root = mSolverRoot.Get()) {
        std::vector<Engine::ObjectRef> ropes;
        CollectRopeObjects(*root, ropes);
        for (auto& r : ropes) world.Destroy(r);
    }
    // Rods are made as children of this object, so clearing its children removes them; the ropes
    // hang under mSolverRoot and needed the search above.
    for (const Engine::ObjectRef& c : GetTransform().Children()) world.Destroy(c);
    Rods.clear();
    Ropes.clear();
    const std::string who = "StageManager " + Object().Name() + " (level " + std::to_string(level) + ")";
    if (mLoadedLevels.empty()) {
        Engine::Log::Error(who + ": no loaded-level asset to build from");
        return false;
    }
    const LoadedLevel& data = mLoadedLevels.front();
    for (size_t i = 0; i < data.Rods.size(); ++i) {
        auto rod = Engine::Templates::Instantiate(world, mRodTemplate.ResourcePath, ObjectHandle());
        if (!rod) {
            Engine::Log::Error(who + ": Rods[" + std::to_string(i) + "]: " + rod.Error);
            return false;
        }
        rod.Root->GetTransform().SetPosition(data.Rods[i].RodPosition);
        auto r = rod.Root->GetComponent<Rod>();
        if (!r) {
            Engine::Log::Error(who + ": Rods[" + std::to_string(i) + "]: the rod template has no Rod");
            return false;
        }
        Rods.push_back(r);
    }
    for (size_t i = 0; i < data.Ropes.size(); ++i) {
        const RopeData& d = data.Ropes[i];
        const std::string w = who + ": Ropes[" + std::to_string(i) + "]";
        // With three templates the numbers 1, 2 and 3 pass and 3 takes entry 2; 0 and 4 stop the
        // build. The test must come before the subtraction below, where 0 would turn into a huge
        // index.
        if (d.RopeIndex < 1 || d.RopeIndex > static_cast<int>(mRopeTemplates.size())) {
            Engine::Log::Error(w + ": RopeIndex " + std::to_string(d.RopeIndex) + " has no rope template (1 to " +
                               std::to_string(mRopeTemplates.size()) + ")");
            return false;
        }
        if (d.RopeHandlePositions.size() < 2 || d.RopeHandleRotations.size() < 2) {
            Engine::Log::Error(w + ": needs two handle positions and two handle rotations");
            return false;
        }
        auto built = Engine::Templates::Instantiate(
            world, mRopeTemplates[static_cast<size_t>(d.RopeIndex - 1)].ResourcePath, mSolverRoot);
        if (!built) {
            Engine::Log::Error(w + ": " + built.Error);
            return false;
        }
        auto rope = built.Root->GetComponent<Rope>();
        // The size test comes before the two handles are looked at. An unfit instance is destroyed
        // here because one without a Rope would be missed by CollectRopeObjects in the next build.
        if (!rope || rope->Handles.size() < 2 || !rope->Handles[0] || !rope->Handles[1]) {
            Engine::Log::Error(w + ": the rope template has no rope with two handles");
            world.Destroy(built.Root);
            return false;
        }
        rope->RopeIndex = d.RopeIndex;
        rope->Handles[0]->GetTransform().SetPosition(d.RopeHandlePositions[0]);
        rope->Handles[1]->GetTransform().SetPosition(d.RopeHandlePositions[1]);
        rope->Handles[0]->GetTransform().SetRotation(d.RopeHandleRotations[0]);
        rope->Handles[1]->GetTransform().SetRotation(d.RopeHandleRotations[1]);
        Ropes.push_back(rope);
    }
    return true;
}

}  // namespace Knotwork

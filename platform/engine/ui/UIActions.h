#pragma once
// Named actions that templates bind UI events to, so that a screen stored as
// a data file can say which method its button calls:
//   "OnClick": [ { "Target": "Buttons/Reset", "Call": "GameScreen.OnClickReset" } ]
// Target is a path from the template's root ("" is the root itself), like
// every reference in a template. The game registers its actions at start-up,
// before it loads a screen:
//   UIActions::Register<GameScreen>("GameScreen.OnClickReset", &GameScreen::OnClickReset);
// A binding holds a handle to the component, never a pointer: a call that
// reaches a destroyed component does nothing.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace Engine {

class Fields;

class UIActions {
public:
    using Action = std::function<void()>;
    // Makes the call for a target object; an empty Action when the object
    // lacks what the call needs.
    using Binder = std::function<Action(GameObject&)>;

    static void Register(const std::string& name, Binder binder);
    template <class T>
    static void Register(const std::string& name, void (T::*method)()) {
        Register(name, [method](GameObject& go) -> Action {
            Ref<T> target = go.GetComponent<T>();
            if (!target) return {};
            return [target, method] {
                if (T* t = target.Get()) (t->*method)();
            };
        });
    }
    static bool Has(const std::string& name);

    // Reads a list of bindings from a template field and hands each bound
    // Action to add once every object of the copy exists, in list order.
    // Errors name the field, the entry and what is wrong.
    static void ReadListeners(Fields& f, const char* field, std::function<void(Action)> add);
    // The same for a list nested in a structured field; label is how the
    // entries are named in messages ("States[0].OnEnd").
    static void ReadListeners(Fields& f, const std::string& label, const nlohmann::json& list,
                              std::function<void(Action)> add);
};

}  // namespace Engine

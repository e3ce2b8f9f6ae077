/*
 * Maps action names to binders and turns the binding lists of templates into pending work.
 * ReadListeners checks each entry and looks its name up while the template loads, but the target
 * object is only needed later, when the pending callback runs the binder and passes the Action to
 * add. Names must therefore be registered before the template is read.
 */
#include "platform/engine/ui/UIActions.h"

#include <memory>

#include "platform/engine/Template.h"

namespace Engine {
namespace {
// A local static is built on first use, so registering works even during static initialisation.
std::map<std::string, UIActions::Binder>& Table() {
    static std::map<std::string, UIActions::Binder> t;
    return t;
}
}  // namespace

// Registering a name again replaces its binder for lists read afterwards; entries already pending
// keep their copy.
void UIActions::Register(const std::string& name, Binder binder) { Table()[name] = std::move(binder); }

bool UIActions::Has(const std::string& name) { return Table().count(name) != 0; }

void UIActions::ReadListeners(Fields& f, const char* field, std::function<void(Action)> add) {
    if (const nlohmann::json* j = f.Raw(field)) ReadListeners(f, field, *j, std::move(add));
}

void UIActions::ReadListeners(Fields& f, const std::string& label, const nlohmann::json& list,
                              std::function<void(Action)> add) {
    if (!list.is_array()) {
        f.Error(label, "expected a list of { \"Target\": path, \"Call\": action }");
        return;
    }
    // The pending callbacks run after this call returns, so they share ownership of the one add
    // function.
    auto shared = std::make_shared<std::function<void(Action)>>(std::move(add));
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string entry = label + "[" + std::to_string(i) + "]";
        const nlohmann::json& e = list[i];
        // A bad entry is reported and skipped, so one load can show the errors of several entries.
        if (!e.is_object() || !e.contains("Call") || !e["Call"].is_string()) {
            f.Error(entry, "expected { \"Target\": path, \"Call\": action }");
            continue;
        }
        // An unknown key is reported, but the entry is still bound.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "Target" && it.key() != "Call") f.Error(entry + "." + it.key(), "unknown field");
        const std::string call = e["Call"].get<std::string>();
        std::string target;
        if (auto t = e.find("Target"); t != e.end()) {
            if (!t->is_string()) {
                f.Error(entry + ".Target", "expected an object path");
                continue;
            }
            target = t->get<std::string>();
        }
        auto it = Table().find(call);
        if (it == Table().end()) {
            f.Error(entry + ".Call", "no action named \"" + call + "\" is registered");
            continue;
        }
        Binder binder = it->second;
        f.Pending().push_back({entry + ".Target", target, [binder, shared](GameObject& go) -> bool {
                                   Action a = binder(go);
                                   // False reports that the target lacks what the action needs;
                                   // nothing is added.
                                   if (!a) return false;
                                   (*shared)(std::move(a));
                                   return true;
                               }});
    }
}

}  // namespace Engine

/*
 * Delivers a named event to two groups of receivers: first the event objects in allEvents, then
 * the listeners entered under the same key. The constructor runs Init, which fills allEvents from
 * the declared framework classes; listeners come in through Register and AddListener and leave
 * through Unregister. Both sends catch what a receiver throws and log it through ReportFailure.
 * The listener map is shared by all managers, while allEvents belongs to one.
 */
#include "framework/EventManager.h"

#include <exception>

#include "framework/EventRegistry.h"
#include "framework/FrameworkEvents.h"
#include "platform/Log.h"

namespace {

// An exception_ptr cannot be inspected directly, so it is rethrown here to reach the type and
// message.
std::string DescribeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

void ReportFailure(const std::string& type, const std::string& receiver, const std::string& description) {
    Engine::Log::Error("EventManager: \"" + type + "\" failed in " + receiver + ": " + description);
}

}  // namespace

EventManager::EventManager() { Init(); }

EventManager::ListenerMap& EventManager::listeners() {
    static ListenerMap map;
    return map;
}

void EventManager::Init() {
    allEvents.clear();
    // Objects registered before this point must call Register again to hear events.
    listeners().clear();
    // Has to come before the registry is read, so that the framework's declarations are in it.
    FrameworkEvents::EnsureDeclared();
    for (const auto& declaration : EventRegistry::Global().Of(EventModule::Framework)) {
        for (const GEventAttribute& attribute : declaration.Attributes) {
            std::shared_ptr<IEvent> instance;
            try {
                // Runs once per key, so a class with two keys is asked for two instances. A throw
                // costs that key its object and the loop goes on.
                instance = declaration.Create();
            } catch (...) {
                ReportFailure(attribute.Type(), declaration.ClassName + " (creating it)",
                              DescribeFailure(std::current_exception()));
                continue;
            }
            if (instance)
                RegisterEvent(attribute.Type(), std::move(instance));
            else
                Engine::Log::Error(declaration.ClassName + " 没有继承IEvent");
        }
    }
}

void EventManager::RegisterEvent(const std::string& eventType, std::shared_ptr<IEvent> e) {
    auto& list = allEvents[eventType];
    for (const auto& existing : list)
        if (existing == e) return;
    list.push_back(std::move(e));
}

void EventManager::AddListener(EventListener listener, int paramNum) {
    auto& list = listeners()[listener.type];
    // When a registration is repeated the first entry stays, and the IsAlive passed with the
    // repeat is discarded.
    for (const auto& existing : list)
        if (existing.IsEqual(listener, paramNum)) return;
    list.push_back(std::move(listener));
}

void EventManager::Unregister(const std::shared_ptr<void>& obj) {
    for (auto& [type, list] : listeners()) {
        std::vector<EventListener> kept;
        kept.reserve(list.size());
        for (auto& listener : list) {
            // A null obj matches no live listener, so passing one just clears out those already
            // gone.
            const bool gone = !listener.obj || listener.IsSameObject(obj) || (listener.IsAlive && !listener.IsAlive());
            if (!gone) kept.push_back(std::move(listener));
        }
        // The key stays in the map even when its list is now empty; a send then finds nobody to
        // call.
        list = std::move(kept);
    }
}

// Both sends walk copies of the receiver lists: a receiver that registers or
// unregisters while a send is under way must not pull the list from under it.
void EventManager::Send(const std::string& type) {
    if (auto it = allEvents.find(type); it != allEvents.end()) {
        const auto events = it->second;
        for (const auto& e : events) {
            if (!e) continue;
            IEvent& receiver = *e;
            try {
                receiver.Handle();
            } catch (...) {
                ReportFailure(type, TypeName(typeid(receiver)), DescribeFailure(std::current_exception()));
            }
        }
    }
    if (auto it = listeners().find(type); it != listeners().end()) {
        // Copied after the event objects have run, so a listener they register for this key still
        // gets this send, while one registered by another listener waits for the next. One
        // unregistered by an earlier listener is still called, as the copy keeps its object alive.
        const auto list = it->second;
        for (const auto& listener : list) {
            // Calling an empty std::function would throw bad_function_call; testing first gives a
            // log line that names the mismatch.
            if (!listener.funcDelegate) {
                ReportFailure(type, "listener " + listener.ObjectTypeName,
                              "its handler takes one argument, and this send carries none");
                continue;
            }
            try {
                listener.funcDelegate();
            } catch (...) {
                ReportFailure(type, "listener " + listener.ObjectTypeName, DescribeFailure(std::current_exception()));
            }
        }
    }
}

// Handlers must any_cast to the exact type sent: Send(key, 5) carries an int, so
// any_cast<float>(a) throws bad_any_cast, which ends up in the log. A string literal travels as
// const char*, not std::string.
void EventManager::SendWithArgument(const std::string& type, const std::any& a) {
    if (auto it = allEvents.find(type); it != allEvents.end()) {
        const auto events = it->second;
        for (const auto& e : events) {
            if (!e) continue;
            IEvent& receiver = *e;
            try {
                receiver.Handle(a);
            } catch (...) {
                ReportFailure(type, TypeName(typeid(receiver)), DescribeFailure(std::current_exception()));
            }
        }
    }
    if (auto it = listeners().find(type); it != listeners().end()) {
        const auto list = it->second;
        for (const auto& listener : list) {
            // A key's senders and handlers have to agree on the form: a no-argument handler is
            // logged and skipped here, not called without the value.
            if (!listener.funcOneParamDelegate) {
                ReportFailure(type, "listener " + listener.ObjectTypeName,
                              "its handler takes no argument, and this send carries one");
                continue;
            }
            try {
                listener.funcOneParamDelegate(a);
            } catch (...) {
                ReportFailure(type, "listener " + listener.ObjectTypeName, DescribeFailure(std::current_exception()));
            }
        }
    }
}

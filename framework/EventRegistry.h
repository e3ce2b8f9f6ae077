#pragma once
// Where event classes declare themselves: their name, the module that
// declares them, their keys and a way to create an instance. Declarations are
// kept in the order they were made; EventManager::Init() creates the
// framework's ones. Declare a class at namespace scope of one source file with
//     KW_DECLARE_EVENT(MyEvent, EventModule::Framework, "Some.Key");
// Declarations in one source file run in their order in that file, so each
// module keeps its declarations together in one file.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/GEventAttribute.h"
#include "framework/IEvent.h"

enum class EventModule { Framework, Game };

class EventRegistry {
public:
    struct Declaration {
        int Id = 0;
        std::string ClassName;
        EventModule Module = EventModule::Framework;
        std::vector<GEventAttribute> Attributes;
        // Creates a new instance; returns null when the class is not an IEvent
        // (the instance is still made, as declaring such a class is a mistake
        // the bus reports, not a reason to skip its constructor).
        std::function<std::shared_ptr<IEvent>()> Create;
    };

    static EventRegistry& Global();

    // Returns an id for Remove (tests declare classes of their own for a while).
    int Add(Declaration declaration);
    void Remove(int id);

    template <class T>
    static Declaration Declare(std::string className, EventModule module, std::vector<GEventAttribute> attributes) {
        Declaration d;
        d.ClassName = std::move(className);
        d.Module = module;
        d.Attributes = std::move(attributes);
        d.Create = []() -> std::shared_ptr<IEvent> {
            auto instance = std::make_shared<T>();
            if constexpr (std::is_base_of_v<IEvent, T>)
                return instance;
            else
                return nullptr;
        };
        return d;
    }

    // The declarations of one module, in declaration order.
    std::vector<Declaration> Of(EventModule module) const;

private:
    std::vector<Declaration> m_declarations;
    int m_lastId = 0;
};

// Declares T with the registry during start-up.
template <class T>
class EventRegistrar {
public:
    EventRegistrar(const char* className, EventModule module, std::vector<GEventAttribute> attributes) {
        EventRegistry::Global().Add(EventRegistry::Declare<T>(className, module, std::move(attributes)));
    }
};

#define KW_DECLARE_EVENT(Class, Module, ...) \
    [[maybe_unused]] static const EventRegistrar<Class> kwEventRegistrar_##Class(#Class, Module, {__VA_ARGS__})

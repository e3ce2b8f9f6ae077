#pragma once
// One marked handler method of a class, for EventManager::Register. A class
// that handles events lists its methods, its bases' ones included, in
//     static std::vector<EventMethod<MyClass>> EventMethods() {
//         return {{&MyClass::OnStart, {"GameStarted"}}, {&MyClass::OnScore, {"A", "B"}}};
//     }
// A method takes no argument or one std::any; other signatures do not
// compile, which is why the bus never meets them.
#include <any>
#include <vector>

#include "framework/GEventMethodAttribute.h"

template <class T>
struct EventMethod {
    EventMethod(void (T::*method)(), std::vector<GEventMethodAttribute> attributes)
        : NoArgument(method), Attributes(std::move(attributes)) {}
    EventMethod(void (T::*method)(const std::any&), std::vector<GEventMethodAttribute> attributes)
        : OneArgument(method), Attributes(std::move(attributes)) {}

    void (T::*NoArgument)() = nullptr;
    void (T::*OneArgument)(const std::any&) = nullptr;
    std::vector<GEventMethodAttribute> Attributes;
};

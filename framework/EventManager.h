#pragma once
// The game's publish-and-subscribe bus. Senders name an event by key; it
// reaches the event objects of the framework's declared event classes (made
// once by Init) and the handler methods of objects entered with Register.
// Every receiver call is isolated: a failing one is logged as an error and
// the others still run. Reached through GGame::Game::EventManager().
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/EventListener.h"
#include "framework/EventMethod.h"
#include "framework/IEvent.h"
#include "framework/Singleton.h"
#include "framework/TypeName.h"

class EventManager {
public:
    using EventMap = std::map<std::string, std::vector<std::shared_ptr<IEvent>>>;
    using ListenerMap = std::map<std::string, std::vector<EventListener>>;

    // Empties the event objects and the listeners of every bus, then creates
    // one event object per key of each declared framework event class.
    void Init();
    // Adds e to the list of eventType unless that very object is there already.
    void RegisterEvent(const std::string& eventType, std::shared_ptr<IEvent> e);

    // Enters the methods obj lists in T::EventMethods(), once per key; entering
    // the same object again adds nothing. isAlive, when given, tells the bus
    // that the object is gone in the game's sense (a destroyed component), so
    // the next Unregister of any object drops it.
    template <class T>
    void Register(const std::shared_ptr<T>& obj, std::function<bool()> isAlive = {});
    // Removes the listeners of obj, and those whose object is gone.
    void Unregister(const std::shared_ptr<void>& obj);

    void Send(const std::string& type);
    template <class A>
    void Send(const std::string& type, A a) {
        SendWithArgument(type, std::any(std::move(a)));
    }

    const EventMap& AllEvents() const { return allEvents; }
    static const ListenerMap& Listeners() { return listeners(); }

private:
    friend class GGame::Singleton<EventManager>;
    EventManager();

    void AddListener(EventListener listener, int paramNum);
    void SendWithArgument(const std::string& type, const std::any& a);
    static ListenerMap& listeners();

    EventMap allEvents;
};

template <class T>
void EventManager::Register(const std::shared_ptr<T>& obj, std::function<bool()> isAlive) {
    if (!obj) return;
    for (const EventMethod<T>& method : T::EventMethods()) {
        for (const GEventMethodAttribute& attribute : method.Attributes) {
            EventListener listener;
            listener.obj = obj;
            listener.type = attribute.Type();
            listener.IsAlive = isAlive;
            const T& object = *obj;
            listener.ObjectTypeName = TypeName(typeid(object));
            int paramNum = 0;
            // The handlers hold the object weakly: the listener's obj already
            // keeps it alive, and a strong capture would make a cycle for
            // objects that keep their own handlers.
            std::weak_ptr<T> weak = obj;
            if (method.NoArgument != nullptr) {
                auto m = method.NoArgument;
                listener.Method = std::make_shared<EventMethodIdOf<void (T::*)()>>(m);
                listener.funcDelegate = [weak, m]() {
                    if (auto self = weak.lock()) ((*self).*m)();
                };
            } else {
                auto m = method.OneArgument;
                listener.Method = std::make_shared<EventMethodIdOf<void (T::*)(const std::any&)>>(m);
                listener.funcOneParamDelegate = [weak, m](const std::any& eventData) {
                    if (auto self = weak.lock()) ((*self).*m)(eventData);
                };
                paramNum = 1;
            }
            AddListener(std::move(listener), paramNum);
        }
    }
}

#pragma once
// One handler method of one object entered into the event bus for one key.
#include <any>
#include <functional>
#include <memory>
#include <string>

using EventDelegate = std::function<void()>;
using EventOneParamDelegate = std::function<void(const std::any& eventData)>;

// Which member function a handler calls. std::function cannot be compared, so
// listeners carry this to tell whether two of them are the same method.
class EventMethodId {
public:
    virtual ~EventMethodId() = default;
    virtual bool Equals(const EventMethodId& other) const = 0;
};

template <class M>
class EventMethodIdOf final : public EventMethodId {
public:
    explicit EventMethodIdOf(M method) : m_method(method) {}
    bool Equals(const EventMethodId& other) const override {
        const auto* same = dynamic_cast<const EventMethodIdOf*>(&other);
        return same != nullptr && same->m_method == m_method;
    }

private:
    M m_method;
};

class EventListener {
public:
    std::shared_ptr<void> obj;  // the bus keeps the object alive until Unregister
    std::string type;
    EventDelegate funcDelegate;                  // set when the method takes no argument
    EventOneParamDelegate funcOneParamDelegate;  // set when it takes one

    std::shared_ptr<const EventMethodId> Method;
    // Optional: false once the object is gone in the game's sense (a destroyed
    // scene component); such listeners are dropped by the next Unregister.
    std::function<bool()> IsAlive;
    std::string ObjectTypeName;  // for log lines

    // Same object, same key, and for paramNum 0 (or 1) both have a no-argument
    // (or one-argument) handler calling the same method. Any other paramNum: false.
    bool IsEqual(const EventListener& l, int paramNum) const;
    bool IsSameObject(const std::shared_ptr<void>& other) const;
};

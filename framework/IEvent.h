#pragma once
// What an event object of the bus implements: a handler for a send without
// an argument and one for a send with one argument.
#include <any>

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void Handle() = 0;
    virtual void Handle(const std::any& a) = 0;
};

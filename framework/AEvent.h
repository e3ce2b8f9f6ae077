#pragma once
// Bases for event objects. AEvent<> handles sends without an argument through
// Run(); AEvent<A> handles sends carrying an A through Run(A). The other kind
// of send fails with NotImplementedError, which the bus logs.
#include <any>
#include <stdexcept>
#include <string>

#include "framework/IEvent.h"
#include "framework/TypeName.h"

class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The argument of a send is not of the type the event object takes.
class EventConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

template <typename A = void>
class AEvent : public IEvent {
public:
    void Handle() override {
        throw NotImplementedError(TypeName(typeid(*this)) + " takes an argument of type " + TypeName(typeid(A)) +
                                  "; it cannot handle a send without one");
    }
    // An empty argument arrives as a default A, the way a missing object
    // would; a value of any other type than A is a conversion error.
    void Handle(const std::any& a) override {
        if (!a.has_value()) {
            Run(A{});
            return;
        }
        const A* value = std::any_cast<A>(&a);
        if (value == nullptr)
            throw EventConversionError(TypeName(typeid(*this)) + " takes an argument of type " + TypeName(typeid(A)) +
                                       ", not " + TypeName(a.type()));
        Run(*value);
    }

protected:
    virtual void Run(A a) = 0;
};

template <>
class AEvent<void> : public IEvent {
public:
    void Handle() override { Run(); }
    void Handle(const std::any&) override {
        throw NotImplementedError(TypeName(typeid(*this)) + " takes no argument; it cannot handle a send with one");
    }

protected:
    virtual void Run() = 0;
};

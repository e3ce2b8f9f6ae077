#pragma once
// The marker an event class carries for each event key it handles. C++ has
// no attributes to enumerate, so the class hands its markers to the event
// registry when it declares itself (see EventRegistry.h).
#include <string>
#include <utility>

class GEventAttribute {
public:
    // Implicit, so that a list of keys can be written as {"A", "B"}.
    GEventAttribute(std::string type) : m_type(std::move(type)) {}
    GEventAttribute(const char* type) : m_type(type) {}
    const std::string& Type() const { return m_type; }

private:
    std::string m_type;
};

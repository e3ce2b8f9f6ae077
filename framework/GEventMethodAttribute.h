#pragma once
// The marker a handler method carries for each event key it handles. A class
// lists its marked methods in EventMethods() (see EventMethod.h).
#include <string>
#include <utility>

class GEventMethodAttribute {
public:
    // Implicit, so that a list of keys can be written as {"A", "B"}.
    GEventMethodAttribute(std::string type) : m_type(std::move(type)) {}
    GEventMethodAttribute(const char* type) : m_type(type) {}
    const std::string& Type() const { return m_type; }

private:
    std::string m_type;
};

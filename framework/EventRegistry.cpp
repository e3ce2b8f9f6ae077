#include "framework/EventRegistry.h"

#include <algorithm>

EventRegistry& EventRegistry::Global() {
    // Built on first use so that declarations made during static
    // initialisation of any source file find it ready.
    static EventRegistry registry;
    return registry;
}

int EventRegistry::Add(Declaration declaration) {
    declaration.Id = ++m_lastId;
    m_declarations.push_back(std::move(declaration));
    return m_lastId;
}

void EventRegistry::Remove(int id) {
    m_declarations.erase(
        std::remove_if(m_declarations.begin(), m_declarations.end(), [id](const Declaration& d) { return d.Id == id; }),
        m_declarations.end());
}

std::vector<EventRegistry::Declaration> EventRegistry::Of(EventModule module) const {
    std::vector<Declaration> result;
    for (const auto& d : m_declarations)
        if (d.Module == module) result.push_back(d);
    return result;
}

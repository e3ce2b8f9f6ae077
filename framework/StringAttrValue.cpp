/*
 * Keeps a value in memory and writes it through to the preferences store, with SetValue as the one
 * path for changes.
 */
#include "framework/StringAttrValue.h"

#include <utility>

#include "platform/Preferences.h"

StringAttrValue::StringAttrValue(std::string name, std::string defaultValue)
    : m_name(std::move(name)), m_default(std::move(defaultValue)) {}

// Going through SetValue means that loading also writes the entry back and notifies the listeners.
void StringAttrValue::Init() { SetValue(Engine::Preferences::GetString(m_name, m_default)); }

void StringAttrValue::SetValue(std::string value) {
    m_value = std::move(value);
    Engine::Preferences::SetString(m_name, m_value);
    onChanged.Notify(m_value, m_name);
}

void StringAttrValue::Refresh() { onChanged.Notify(m_value, m_name); }

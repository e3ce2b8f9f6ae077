/*
 * Loading and assigning share one path through SetValue: member first, then store, then listeners,
 * so a listener calling Value() already sees the new number.
 */
#include "framework/IntAttrValue.h"

#include <utility>

#include "platform/Preferences.h"

IntAttrValue::IntAttrValue(std::string name, int32_t defaultValue) : m_name(std::move(name)), m_default(defaultValue) {}

void IntAttrValue::Init() { SetValue(Engine::Preferences::GetInt(m_name, m_default)); }

void IntAttrValue::SetValue(int32_t value) {
    m_value = value;
    Engine::Preferences::SetInt(m_name, value);
    onChanged.Notify(m_value, m_name);
}

void IntAttrValue::Refresh() { onChanged.Notify(m_value, m_name); }

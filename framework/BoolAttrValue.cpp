/*
 * Keeps a switch in memory and in the preferences store together: Init loads through SetValue, so
 * loading also writes the entry back and notifies listeners.
 */
#include "framework/BoolAttrValue.h"

#include <utility>

#include "platform/Preferences.h"

BoolAttrValue::BoolAttrValue(std::string name, bool defaultValue) : m_name(std::move(name)), m_default(defaultValue) {}

void BoolAttrValue::Init() { SetValue(Engine::Preferences::GetInt(m_name, m_default ? 1 : 0) != 0); }

void BoolAttrValue::SetValue(bool value) {
    m_value = value;
    Engine::Preferences::SetInt(m_name, value ? 1 : 0);
    onChanged.Notify(m_value, m_name);
}

void BoolAttrValue::Refresh() { onChanged.Notify(m_value, m_name); }

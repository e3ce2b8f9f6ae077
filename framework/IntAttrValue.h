#pragma once
// A 32-bit integer bound to one integer entry of the preferences store. Every
// write goes to the store at once and is then announced on onChanged.
#include <cstdint>
#include <string>

#include "framework/ListenerList.h"

class IntAttrValue {
public:
    // Does not touch the store; the value is 0 until Init().
    IntAttrValue(std::string name, int32_t defaultValue);
    IntAttrValue(const IntAttrValue&) = delete;
    IntAttrValue& operator=(const IntAttrValue&) = delete;

    const std::string& Name() const { return m_name; }
    int32_t Default() const { return m_default; }
    void SetDefault(int32_t value) { m_default = value; }

    // Loads the stored entry (the default when there is none) and writes it
    // back through SetValue, so the entry exists afterwards and listeners hear it.
    void Init();
    int32_t Value() const { return m_value; }
    // Stores, writes through and notifies, also when the value is unchanged.
    void SetValue(int32_t value);
    // Calls the listeners with the current value; the store is not touched.
    void Refresh();

    ListenerList<int32_t> onChanged;

private:
    std::string m_name;
    int32_t m_default;
    int32_t m_value = 0;
};

#pragma once
// A text bound to one string entry of the preferences store. Every write goes
// to the store at once and is then announced on onChanged.
#include <string>

#include "framework/ListenerList.h"

class StringAttrValue {
public:
    // Does not touch the store; the value is empty until Init().
    StringAttrValue(std::string name, std::string defaultValue);
    StringAttrValue(const StringAttrValue&) = delete;
    StringAttrValue& operator=(const StringAttrValue&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Default() const { return m_default; }
    void SetDefault(std::string value) { m_default = std::move(value); }

    void Init();
    const std::string& Value() const { return m_value; }
    void SetValue(std::string value);
    void Refresh();

    ListenerList<std::string> onChanged;

private:
    std::string m_name;
    std::string m_default;
    std::string m_value;
};

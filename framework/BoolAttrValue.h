#pragma once
// A switch bound to one integer entry of the preferences store, kept as 1 or 0.
// Any non-zero stored integer reads as true and is rewritten as 1 by Init().
#include <string>

#include "framework/ListenerList.h"

class BoolAttrValue {
public:
    // Does not touch the store; the value is false until Init().
    BoolAttrValue(std::string name, bool defaultValue);
    BoolAttrValue(const BoolAttrValue&) = delete;
    BoolAttrValue& operator=(const BoolAttrValue&) = delete;

    const std::string& Name() const { return m_name; }
    bool Default() const { return m_default; }
    void SetDefault(bool value) { m_default = value; }

    void Init();
    bool Value() const { return m_value; }
    // Stores, writes 1 or 0 through and notifies, also when the value is unchanged.
    void SetValue(bool value);
    void Refresh();

    ListenerList<bool> onChanged;

private:
    std::string m_name;
    bool m_default;
    bool m_value = false;
};

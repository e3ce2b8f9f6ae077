/*
 * Keeps a shared list object and its encoded text together. Init, Add, Remove and Clear all end in
 * Save, which encodes the list, writes it and then notifies; SetValue and Refresh go straight to
 * the notification.
 */
#include "framework/IntListAttrValue.h"

#include <algorithm>
#include <utility>

#include "framework/DecimalText.h"
#include "platform/Preferences.h"

IntListAttrValue::IntListAttrValue(std::string name, std::string defaultText)
    : m_name(std::move(name)), m_default(std::move(defaultText)) {}

std::string IntListAttrValue::Encode(const IntList& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0) text += '|';
        text += std::to_string(list[i]);
    }
    return text;
}

IntListAttrValue::IntList IntListAttrValue::Decode(std::string_view text) {
    IntList list;
    size_t start = 0;
    // The last piece has no bar after it, so bar becomes the text size and start ends one past it,
    // which stops the loop. "3||x" has the pieces "3", "" and "x" and decodes to 3 and 0.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) bar = text.size();
        const std::string_view piece = text.substr(start, bar - start);
        if (!DecimalText::Trim(piece).empty()) list.push_back(DecimalText::ParseInt32(piece).value_or(0));
        start = bar + 1;
    }
    return list;
}

void IntListAttrValue::Init() {
    // A new object, not a refill: whoever holds the pointer from before keeps the old list and no
    // longer follows this value.
    m_list = std::make_shared<IntList>();
    *m_list = Decode(Engine::Preferences::GetString(m_name, m_default));
    Save();
}

void IntListAttrValue::SetValue(std::shared_ptr<IntList> list) {
    m_list = std::move(list);
    NotifyListeners();
}

void IntListAttrValue::Refresh() { NotifyListeners(); }

// The list operations work before Init() too (or after SetValue(nullptr)):
// they start an empty list rather than fail.
IntListAttrValue::IntList& IntListAttrValue::EnsureList() {
    if (!m_list) m_list = std::make_shared<IntList>();
    return *m_list;
}

void IntListAttrValue::Add(int32_t value) {
    EnsureList().push_back(value);
    Save();
}

void IntListAttrValue::Remove(int32_t value) {
    IntList& list = EnsureList();
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
    Save();
}

void IntListAttrValue::Clear() {
    EnsureList().clear();
    Save();
}

void IntListAttrValue::Save() {
    Engine::Preferences::SetString(m_name, Encode(EnsureList()));
    NotifyListeners();
}

void IntListAttrValue::NotifyListeners() {
    // Before Init() (or after SetValue(nullptr)) there is no list; listeners
    // then hear an empty one.
    const std::shared_ptr<IntList> keep = m_list ? m_list : std::make_shared<IntList>();
    // The local pointer keeps this list alive if a listener replaces m_list through SetValue
    // during the walk.
    onChanged.Notify(*keep, m_name);
}

#pragma once
// A list of 32-bit integers bound to one string entry of the preferences
// store, encoded as the decimal numbers joined by "|" (3, 10, -1 is "3|10|-1";
// the empty list is the empty text). Add, Remove, Clear and Save write the
// store; changing the list object handed out by Value() or replacing it with
// SetValue() reaches the store only at the next of those.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ListenerList.h"

class IntListAttrValue {
public:
    using IntList = std::vector<int32_t>;

    // defaultText is the default list in the list encoding. Does not touch the
    // store; there is no list until Init().
    IntListAttrValue(std::string name, std::string defaultText);
    IntListAttrValue(const IntListAttrValue&) = delete;
    IntListAttrValue& operator=(const IntListAttrValue&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Default() const { return m_default; }
    void SetDefault(std::string defaultText) { m_default = std::move(defaultText); }

    // Starts a new list object from the stored text (pieces that do not read
    // as a number become 0, blank pieces are skipped), then Save().
    void Init();
    // The live list object, shared with whoever holds it; empty before Init().
    const std::shared_ptr<IntList>& Value() const { return m_list; }
    // Takes the given list object as the current list and notifies; the store
    // keeps the old text until the next Save().
    void SetValue(std::shared_ptr<IntList> list);
    void Refresh();

    void Add(int32_t value);
    // Removes the first element equal to value, if any; saves either way.
    void Remove(int32_t value);
    void Clear();
    // Writes the encoded list to the store, then notifies.
    void Save();

    static std::string Encode(const IntList& list);
    static IntList Decode(std::string_view text);

    ListenerList<IntList> onChanged;

private:
    IntList& EnsureList();
    void NotifyListeners();

    std::string m_name;
    std::string m_default;
    std::shared_ptr<IntList> m_list;
};

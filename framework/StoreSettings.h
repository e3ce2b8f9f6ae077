#pragma once
// Where the app's page in the app store is: the store's address prefix and
// the app's package id, read from the "store" section of the settings file
// (resource "settings"). The page address is the prefix followed directly by
// the package id.
#include <optional>
#include <string>
#include <string_view>

class StoreSettings {
public:
    std::string AddressPrefix;
    std::string PackageId;

    std::string PageAddress() const { return AddressPrefix + PackageId; }

    // Reads the settings resource; on any fault logs an error naming it and
    // returns nullopt.
    static std::optional<StoreSettings> Load();
    // The same from given text; on a fault sets error and returns nullopt.
    static std::optional<StoreSettings> Parse(std::string_view json, std::string& error);
};

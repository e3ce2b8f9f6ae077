#pragma once
// Payload records for sends with an argument. Nothing sends them yet; they
// are here for the features that will.
#include <string>

class EventData {
public:
    virtual ~EventData() = default;
};

class RechargeEventData : public EventData {
public:
    std::string identifier;
};

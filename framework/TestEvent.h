#pragma once
// The framework's own event: a way to see that the bus is alive. It logs
// "test" on a send of "EventName.Test".
#include "framework/AEvent.h"

class TestEvent : public AEvent<> {
protected:
    void Run() override;
};

#include "framework/FrameworkEvents.h"

#include "framework/EventRegistry.h"
#include "framework/TestEvent.h"

// The key is this literal text, not EventName::Test.
KW_DECLARE_EVENT(TestEvent, EventModule::Framework, "EventName.Test");

void FrameworkEvents::EnsureDeclared() {}

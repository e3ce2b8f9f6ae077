#include "framework/TestEvent.h"

#include "platform/Log.h"

namespace Framework {

void TestEvent::Run() { Engine::Log::Info("test"); }

}  // namespace Framework

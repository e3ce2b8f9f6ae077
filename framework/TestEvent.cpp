/*
 * Writes one fixed info line to the log per run.
 */
#include "framework/TestEvent.h"

#include "platform/Log.h"

void TestEvent::Run() { Engine::Log::Info("test"); }

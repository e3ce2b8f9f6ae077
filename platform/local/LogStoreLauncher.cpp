/*
 * Logs the address at Info level and gives the caller no result.
 */
#include "platform/local/LogStoreLauncher.h"

#include "platform/Log.h"

namespace Local {

void LogStoreLauncher::OpenStorePage(const std::string& address) { Engine::Log::Info("store: would open " + address); }

}  // namespace Local

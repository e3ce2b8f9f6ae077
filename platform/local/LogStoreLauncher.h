#pragma once
// The desktop's app store: there is none, so opening the store page writes
// the address it would open to the log and opens nothing.
#include <string>

#include "platform/Store.h"

namespace Local {

class LogStoreLauncher final : public Engine::IStoreLauncher {
public:
    void OpenStorePage(const std::string& address) override;
};

}  // namespace Local

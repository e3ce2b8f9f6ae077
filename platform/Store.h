#pragma once
// The platform's app store, as far as the game needs it: open the store page
// at an address. The app installs the launcher for its platform once at
// start-up (the desktop one only logs); with none installed there is nothing
// to open and callers say so.
#include <memory>
#include <string>
#include <utility>

namespace Engine {

class IStoreLauncher {
public:
    virtual ~IStoreLauncher() = default;
    virtual void OpenStorePage(const std::string& address) = 0;

    // The installed launcher, or null.
    static IStoreLauncher* Instance() { return Slot().get(); }
    static void SetInstance(std::shared_ptr<IStoreLauncher> launcher) { Slot() = std::move(launcher); }

private:
    static std::shared_ptr<IStoreLauncher>& Slot() {
        static std::shared_ptr<IStoreLauncher> launcher;
        return launcher;
    }
};

}  // namespace Engine

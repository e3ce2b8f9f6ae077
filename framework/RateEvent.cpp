/*
 * Each run reads the settings afresh and makes at most one request to the launcher; without
 * settings or a launcher it ends early and no page opens.
 */
#include "framework/RateEvent.h"

#include "framework/StoreSettings.h"
#include "platform/Log.h"
#include "platform/Store.h"

void RateEvent::Run() {
    const auto settings = StoreSettings::Load();
    if (!settings) return;  // Load has said what is wrong
    Engine::IStoreLauncher* launcher = Engine::IStoreLauncher::Instance();
    if (launcher == nullptr) {
        Engine::Log::Warning("RateEvent: no store launcher is installed; cannot open " + settings->PageAddress());
        return;
    }
    launcher->OpenStorePage(settings->PageAddress());
}

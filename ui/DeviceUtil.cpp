/*
 * Checks the model prefix first, so "iPhone11,8" passes whatever its screen; any other model needs
 * an exact size match in either orientation.
 */
#include "ui/DeviceUtil.h"

#include <string>

#include "platform/Device.h"

bool DeviceUtil::IsIphoneXDevice() {
    const std::string& model = Engine::Device::Model();
    if (model.starts_with("iPhone10") || model.starts_with("iPhone11")) return true;
    const int w = Engine::Device::ScreenWidth();
    const int h = Engine::Device::ScreenHeight();
    return (w == 2436 && h == 1125) || (w == 1125 && h == 2436) || (w == 720 && h == 1560) || (w == 1560 && h == 720);
}

#pragma once
// Questions about the phone the game runs on.
class DeviceUtil {
public:
    // A phone with a screen notch: the model text begins with "iPhone10" or
    // "iPhone11", or the screen is 2436 x 1125, 1125 x 2436, 720 x 1560 or
    // 1560 x 720 pixels.
    static bool IsIphoneXDevice();
};

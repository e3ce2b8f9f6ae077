#include "app/AppComponents.h"

#include "ads/Ads.h"
#include "ads/BannerAd.h"
#include "analytics/Analysis.h"
#include "analytics/GAWrapper.h"
#include "haptics/VibratorAndroid.h"
#include "platform/Engine.h"
#include "puzzle/StageCameraFramer.h"

void RegisterAppComponents() {
    auto& r = Engine::ComponentRegistry::Instance();
    r.Register<StageCameraFramer>("StageCameraFramer");
    r.Register<Ads>("Ads");
    r.Register<BannerAd>("BannerAd");
    r.Register<GAWrapper>("GAWrapper");
    r.Register<Analysis>("Analysis");
    r.Register<VibratorAndroid>("VibratorAndroid");
}

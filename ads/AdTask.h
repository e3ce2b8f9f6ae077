#pragma once
// One advert request of the game. It walks its ad type's list of adapters in
// priority order: each ReqNextAd asks the next network one frame later; the
// first report of success, or the end of the list, fixes the outcome; one
// frame after that the ads manager drops the task and runs its callback,
// exactly once. Later reports on a finished task change nothing (a
// ReqNextAd still asks the next network, as a failed banner refresh does).
//
// Owned jointly by the manager (until its callback ran) and by the adapters,
// which keep the last task they were given per ad type.
#include <cstdint>
#include <memory>
#include <vector>

#include "ads/AdTypes.h"
#include "platform/Engine.h"

class AdBase;
class Ads;

// An ad type's adapters in priority order. Tasks share the manager's list;
// the manager alone owns the adapters, so a task never keeps one alive.
using AdBaseList = std::vector<std::weak_ptr<AdBase>>;

class AdTask : public std::enable_shared_from_this<AdTask> {
public:
    // The request belongs to the live ads manager (Ads::Instance) at the time.
    AdTask(::AdType type, std::shared_ptr<const AdBaseList> list, AdCallback callback);

    std::weak_ptr<AdBase> Current;  // the adapter most recently asked
    ::AdType AdType;
    AdPlacement Placement = AdPlacement::ReviveReward;
    AdCallback Callback;
    std::shared_ptr<const AdBaseList> AdList;
    int32_t CurrentAdIdx = -1;

    bool IsFinished() const { return m_isFinished; }

    // This network cannot serve: ask the next one, one frame from now.
    void ReqNextAd();
    // Served, not rewarded.
    void OnAdCompletedSuccess();
    // Served; rewarded or not.
    void OnAdCompletedSuccess(bool isRewarded);

    // What the outcome was fixed to, and when (frame count); for tests and
    // traces.
    bool IsReqSucc() const { return m_isReqSucc; }
    bool IsRewarded() const { return m_isRewarded; }
    uint64_t FinishedFrame() const { return m_finishedFrame; }
    bool CallbackRan() const { return m_callbackRan; }
    // An ad of this request is on screen (a full-screen ad, or a banner view
    // loading in place): no timeout runs; its network reports the outcome.
    bool IsOpen() const { return m_opened && !m_isFinished; }

private:
    friend class Ads;
    void OnFinished(bool isReqSucc, bool isRewarded);
    // Fixes the outcome without the manager's scheduler (the manager is
    // going away); returns false if the callback already ran.
    bool FinishWithoutManager();
    void RunCallback();

    Engine::Ref<Ads> m_manager;
    bool m_isFinished = false;
    bool m_isReqSucc = false;
    bool m_isRewarded = false;
    bool m_callbackRan = false;
    uint64_t m_finishedFrame = 0;
    // ReqNextAd calls so far, and the watch on an adapter that took the task
    // and owes a report: unscaled time it must answer by (< 0: no watch).
    uint64_t m_requests = 0;
    uint64_t m_watchedRequests = 0;
    double m_deadline = -1.0;
    bool m_opened = false;
};

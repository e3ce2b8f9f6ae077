/*
 * Keeps the state of one request and fixes its outcome once, leaving the timing to the ads
 * manager. While that manager is live, ReqNextAd and OnFinished hand the task to its routines;
 * otherwise the task fails and posts its callback to the current world, if there is one.
 */
#include "ads/AdTask.h"

#include <exception>
#include <string>

#include "ads/Ads.h"
#include "platform/Engine.h"
#include "platform/Log.h"

AdTask::AdTask(::AdType type, std::shared_ptr<const AdBaseList> list, AdCallback callback)
    : AdType(type), Callback(std::move(callback)), AdList(std::move(list)), m_manager(Ads::Instance) {}

void AdTask::ReqNextAd() {
    // The manager compares this count before and after asking an adapter: 1 before and 2 after
    // means the adapter passed the task on during the call, so no timeout is set.
    ++m_requests;
    Ads* manager = m_manager.Get();
    if (!manager || !manager->m_isLive) {
        // No manager to walk the list: the request cannot be served.
        if (!m_isFinished) {
            Engine::Log::Warning(std::string("ad request for ") + AdTypeName(AdType) + " has no ads manager: it fails");
            if (FinishWithoutManager() && Engine::World::HasCurrent()) {
                auto self = shared_from_this();
                Engine::World::Current().Post([self] { self->RunCallback(); });
            }
        }
        return;
    }
    manager->ScheduleRequest(shared_from_this());
}

void AdTask::OnAdCompletedSuccess() { OnFinished(true, false); }

void AdTask::OnAdCompletedSuccess(bool isRewarded) { OnFinished(true, isRewarded); }

void AdTask::OnFinished(bool isReqSucc, bool isRewarded) {
    if (m_isFinished) return;  // the first report wins
    Ads* manager = m_manager.Get();
    if (!manager || !manager->m_isLive) {
        // Only reachable for a task that never had a live manager: the
        // manager's destruction finishes all of its own.
        if (FinishWithoutManager() && Engine::World::HasCurrent()) {
            auto self = shared_from_this();
            Engine::World::Current().Post([self] { self->RunCallback(); });
        }
        return;
    }
    m_isFinished = true;
    m_isReqSucc = isReqSucc;
    m_isRewarded = isRewarded;
    m_finishedFrame = manager->GetWorld().FrameCount();
    manager->ScheduleCallback(shared_from_this());
}

// An outcome already fixed is kept: a task that succeeded just before its manager was destroyed
// still hands success to its callback.
bool AdTask::FinishWithoutManager() {
    if (!m_isFinished) {
        m_isFinished = true;
        m_isReqSucc = false;
        m_isRewarded = false;
        m_finishedFrame = Engine::World::HasCurrent() ? Engine::World::Current().FrameCount() : 0;
    }
    return !m_callbackRan;
}

void AdTask::RunCallback() {
    if (m_callbackRan) return;
    // Set before the call, so a callback that throws or leads back here is not run twice.
    m_callbackRan = true;
    try {
        if (!Callback) throw std::runtime_error("the request has no callback");
        Callback(m_isReqSucc, m_isRewarded);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("ad callback of ") + AdTypeName(AdType) + " failed: " + e.what());
    } catch (...) {
        Engine::Log::Warning(std::string("ad callback of ") + AdTypeName(AdType) + " failed");
    }
}

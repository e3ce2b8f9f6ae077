#pragma once
// Hands calls that an outside SDK makes on any thread to the main thread of
// one world (World::Post), for as long as the owner lives. The owner (a scene
// component) calls Detach when it goes away; a call that arrives after that
// is dropped, so an SDK that answers late never reaches a dead component or
// a dead world. Shared between the owner and the callbacks given to the SDK.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Engine.h"

class MainThreadRelay {
public:
    explicit MainThreadRelay(Engine::World& world) : m_world(&world) {}

    // Safe from any thread. False when the owner has gone.
    bool Post(std::function<void()> fn);
    void Detach();
    bool Attached() const;

private:
    mutable std::mutex m_mutex;
    Engine::World* m_world;
};

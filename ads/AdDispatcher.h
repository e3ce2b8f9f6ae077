#pragma once
// Hands ad SDK events to the main thread. SDKs may call their handlers on any
// thread; every handler an adapter gives an SDK goes through Run, which calls
// it at once on the main thread and otherwise posts it to the world, so it
// reaches a task at the start of the next frame. Once closed (the ads manager
// is gone) events are dropped. A handler that throws is logged, never passed
// back into the SDK.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Engine {
class World;
}

class AdDispatcher {
public:
    // Call on the main thread: that thread is the one events are handed to.
    explicit AdDispatcher(Engine::World& world);

    void Run(const std::string& source, std::function<void()> handler);
    void Close();
    bool IsClosed() const;
    bool OnMainThread() const { return std::this_thread::get_id() == m_mainThread; }

private:
    static void Call(const std::string& source, const std::function<void()>& handler);

    mutable std::mutex m_mutex;
    Engine::World* m_world = nullptr;
    std::thread::id m_mainThread;
};

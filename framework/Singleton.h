#pragma once
// The holder through which the service locator (GGame::Game) creates the
// game's plain services. Their constructors are private and befriend
// Singleton<T>, so this is the only way to make one.
#include <memory>

namespace GGame {

template <class T>
class Singleton {
public:
    // Constructs a new T and holds it, replacing (not tearing down) any
    // instance held before: whoever still refers to that one keeps it.
    static void Create() { Held() = std::shared_ptr<T>(new T()); }
    // The held instance, or null if Create() has not run; reading never creates.
    static std::shared_ptr<T> Instance() { return Held(); }
    // Lets go of the held instance; it lives on while others refer to it.
    static void Destroy() { Held().reset(); }

private:
    static std::shared_ptr<T>& Held() {
        static std::shared_ptr<T> _instance;
        return _instance;
    }
};

}  // namespace GGame

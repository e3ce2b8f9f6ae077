/*
 * Imitates the chain from class handle to static call to instance call without a device. Each
 * handle shares ownership of the runtime that made it and appends to that runtime's single Calls
 * list, so the list shows the order across all handles. The runtime's flags are read at the moment
 * of each call, so a test may change them between steps.
 */
#include "platform/local/FakeVibration.h"

#include <algorithm>
#include <stdexcept>

namespace Local {

namespace {

class FakeObject final : public Engine::IAndroidObject {
public:
    explicit FakeObject(std::shared_ptr<FakeAndroidRuntime> runtime) : m_runtime(std::move(runtime)) {}
    void Call(const std::string& method, const Engine::AndroidArgs& args) override {
        m_runtime->Calls.push_back({"Call", "object", method, args});
        // Thrown after the entry is added, so a failed call still shows up in Calls.
        if (m_runtime->ThrowFromCall) throw std::runtime_error("fake bridge: " + method + " failed");
    }

private:
    std::shared_ptr<FakeAndroidRuntime> m_runtime;
};

class FakeClass final : public Engine::IAndroidClass {
public:
    FakeClass(std::shared_ptr<FakeAndroidRuntime> runtime, std::string name)
        : m_runtime(std::move(runtime)), m_name(std::move(name)) {}
    std::shared_ptr<Engine::IAndroidObject> CallStaticObject(const std::string& method,
                                                             const Engine::AndroidArgs& args) override {
        m_runtime->Calls.push_back({"CallStatic", m_name, method, args});
        // The static call is on record even when it yields null.
        if (m_runtime->StaticReturnsNull) return nullptr;
        return std::make_shared<FakeObject>(m_runtime);
    }

private:
    std::shared_ptr<FakeAndroidRuntime> m_runtime;
    std::string m_name;
};

}  // namespace

std::shared_ptr<Engine::IAndroidClass> FakeAndroidRuntime::MakeClass(const std::string& fullName) {
    Calls.push_back({"MakeClass", fullName, "", {}});
    if (!KnownClasses.empty() && std::find(KnownClasses.begin(), KnownClasses.end(), fullName) == KnownClasses.end())
        return nullptr;
    // shared_from_this needs the runtime to be owned by a shared_ptr already; on a plain local
    // object it throws std::bad_weak_ptr.
    return std::make_shared<FakeClass>(shared_from_this(), fullName);
}

std::vector<FakeAndroidRuntime::Call> FakeAndroidRuntime::CallsOf(const std::string& method) const {
    std::vector<Call> out;
    // Static calls and class lookups are left out, even where a static method has the same name.
    for (const auto& c : Calls)
        if (c.Kind == "Call" && c.Method == method) out.push_back(c);
    return out;
}

}  // namespace Local

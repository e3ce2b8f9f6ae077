// Linked into every test binary: a test during which the game's rope solver logs a faulted rope
// fails, whatever the test itself checks. A faulted rope is frozen where it went wrong, so a
// scenario or a stage proof that "passes" with one has not shown what it claims.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"

namespace KwTest {
namespace {

class RopeFaultWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        m_faults.clear();
        m_sink = Engine::Log::AddSink([this](Engine::LogLevel, const std::string& line) {
            // The solver's text, as the game glue logs it: "... rope N faulted: <why>".
            if (line.find(" faulted: ") != std::string::npos && line.find("rope ") != std::string::npos)
                m_faults.push_back(line);
        });
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        Engine::Log::RemoveSink(m_sink);
        m_sink = -1;
        if (m_faults.empty()) return;
        std::string all;
        for (const std::string& f : m_faults) all += "\n  " + f;
        ADD_FAILURE() << m_faults.size() << " rope fault(s) logged during the test:" << all;
        m_faults.clear();
    }

private:
    int m_sink = -1;
    std::vector<std::string> m_faults;
};

// Registered before main() runs the tests; GoogleTest owns and deletes the listener.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RopeFaultWatch);
    return true;
}();

}  // namespace
}  // namespace KwTest

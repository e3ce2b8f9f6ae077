/*
 * Pins down the lifetime rules of the singleton holder with a service that counts its
 * constructions: reading gives null until Create is called, a second Create swaps in a new object,
 * and Destroy gives up just the holder's share.
 */
#include <gtest/gtest.h>

#include "framework/Singleton.h"

namespace {

class Service {
public:
    static inline int Constructed = 0;

private:
    // The constructor is private, so the holder needs this to build the service.
    friend class GGame::Singleton<Service>;
    Service() { ++Constructed; }
};

using Holder = GGame::Singleton<Service>;

TEST(Singleton, ReadingNeverCreatesAndCreateReplacesWithoutTearingDown) {
    Holder::Destroy();
    Service::Constructed = 0;
    EXPECT_EQ(Holder::Instance(), nullptr);
    EXPECT_EQ(Service::Constructed, 0);

    Holder::Create();
    auto first = Holder::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Holder::Instance(), first);

    Holder::Create();
    EXPECT_NE(Holder::Instance(), first);
    EXPECT_EQ(Service::Constructed, 2);

    Holder::Destroy();
    EXPECT_EQ(Holder::Instance(), nullptr);
    EXPECT_EQ(first.use_count(), 1);  // whoever kept the first one still has it
}

}  // namespace

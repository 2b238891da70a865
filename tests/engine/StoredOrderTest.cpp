#include <gtest/gtest.h>

#include "StoredOrder.h"

#include <stdexcept>

namespace
{
// The stored order in memory, as the settings row would hold it.
struct OrderRow
{
    StoredOrder makeOrder()
    {
        return StoredOrder([this] { return text; },
                           [this](const juce::String& order) {
                               if (failing)
                                   throw std::runtime_error("disk full");
                               text = order;
                               ++writes;
                           });
    }

    juce::String text;
    bool failing = false;
    int writes = 0;
};
}

TEST(StoredOrder, AnOrderTakenEarlierNeverOverwritesALaterOne)
{
    OrderRow row;
    auto order = row.makeOrder();
    const auto earlier = order.takeTicket();
    const auto later = order.takeTicket();

    order.write({ "b", "a" }, later);
    order.write({ "a", "b" }, earlier);
    EXPECT_EQ(row.text, "b,a");
    EXPECT_EQ(row.writes, 1);

    order.write({ "b", "a", "c" }, order.takeTicket());
    EXPECT_EQ(row.text, "b,a,c");
    EXPECT_EQ(order.load(), juce::StringArray({ "b", "a", "c" }));
}

TEST(StoredOrder, AFailedWriteReachesTheCallerOrIsLoggedAndKeepsTheStoredOrder)
{
    OrderRow row;
    auto order = row.makeOrder();
    order.write({ "a" }, order.takeTicket());

    row.failing = true;
    EXPECT_THROW(order.write({ "a", "b" }, order.takeTicket()), std::runtime_error);
    EXPECT_NO_THROW(order.writeLogged({ "a", "b", "c" }, order.takeTicket()));
    EXPECT_EQ(row.text, "a");

    row.failing = false;
    order.writeLogged({ "a", "b", "c" }, order.takeTicket());
    EXPECT_EQ(order.load(), juce::StringArray({ "a", "b", "c" }));
}

TEST(StoredOrder, NothingStoredLoadsAsAnEmptyOrder)
{
    OrderRow row;
    EXPECT_TRUE(row.makeOrder().load().isEmpty());
}

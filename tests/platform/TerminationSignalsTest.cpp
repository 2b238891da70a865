#include <gtest/gtest.h>

#include "TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <signal.h>

namespace
{
// Runs the message loop until the count reaches the expected value or a generous bound passes.
void pumpUntil(const int& count, int expected)
{
    for (int i = 0; i < 200 && count < expected; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}
}

// Each object in turn hears the signals sent while it lives, once per burst, on the message
// thread; a later object hears nothing that was meant for an earlier one.
TEST(TerminationSignalsTest, EachObjectInTurnHearsItsOwnSignals)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        int calls = 0;
        TerminationSignals signals([&calls] {
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
            ++calls;
        });
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(calls, 0);

        ::raise(SIGTERM);
        ::raise(SIGHUP);
        pumpUntil(calls, 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_GE(calls, 1);
        EXPECT_LE(calls, 2) << "two signals are at most two requests";

        // Left unread for the next object, which must not take it as its own.
        ::raise(SIGTERM);
    }
}

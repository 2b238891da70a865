#include <gtest/gtest.h>

#include "TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The program's object is destroyed while the process is still ending; a signal arriving then
// must not turn a clean exit into a kill. An ordinary object gives the default action back.
TEST(TerminationSignalsTest, WhatSignalsDoOnceTheObjectIsGone)
{
    struct Case
    {
        TerminationSignals::Afterwards afterwards;
        bool survives;
    };
    for (const auto& c : { Case { TerminationSignals::Afterwards::absorbed, true },
                           Case { TerminationSignals::Afterwards::defaultAction, false } })
    {
        SCOPED_TRACE(c.survives ? "absorbed" : "default action");
        {
            TerminationSignals signals([] {}, c.afterwards);
        }
        // Only async-signal-safe calls in the child of this threaded process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::raise(SIGHUP);
            ::raise(SIGTERM);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.survives)
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        else
        {
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
        }
    }
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

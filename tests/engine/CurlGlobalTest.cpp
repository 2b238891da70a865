#include <gtest/gtest.h>

#include "CurlEasyHandle.h"
#include "CurlGlobal.h"
#include "CurlMultiHandle.h"

#include <thread>
#include <vector>

TEST(CurlGlobal, OwnersShareOneInitialisationReleasedByTheLast)
{
    ASSERT_FALSE(CurlGlobal::isInitialised()) << "nothing in this test program may hold libcurl between tests";
    {
        auto first = CurlGlobal::acquire();
        auto second = CurlGlobal::acquire();
        EXPECT_EQ(first, second);
        EXPECT_TRUE(CurlGlobal::isInitialised());

        first.reset();
        EXPECT_TRUE(CurlGlobal::isInitialised()) << "the second owner still holds it";
    }
    EXPECT_FALSE(CurlGlobal::isInitialised());

    {
        CurlEasyHandle easy;
        CurlMultiHandle multi;
        EXPECT_TRUE(CurlGlobal::isInitialised()) << "handles hold libcurl while they live";
        EXPECT_NE(easy.get(), nullptr);
        EXPECT_NE(multi.get(), nullptr);

        CurlEasyHandle moved(std::move(easy));
        EXPECT_EQ(easy.get(), nullptr);
        EXPECT_NE(moved.get(), nullptr);
    }
    EXPECT_FALSE(CurlGlobal::isInitialised());
}

TEST(CurlGlobal, AcquiringAndReleasingIsSafeFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
            {
                CurlEasyHandle easy;
                EXPECT_EQ(curl_easy_setopt(easy.get(), CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE(CurlGlobal::isInitialised());
}

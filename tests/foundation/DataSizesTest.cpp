#include <gtest/gtest.h>

#include "DataSizes.h"

#include <clocale>
#include <limits>
#include <string>

namespace
{
void expectSizeAndTimeTexts()
{
    struct SizeCase { double bytes; const char* text; };
    const SizeCase sizes[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 512.5, "512.5 B" },
        { 1023.5, "1023.5 B" },
        { 1000.123, "1000.12 B" },
        { 1024, "1 KB" },
        { 1536, "1.50 KB" },
        { 131072, "128 KB" },
        { 1048575, "1024.00 KB" },
        { 1048576, "1 MB" },
        { 1610612736, "1.50 GB" },
        { 1125899906842624.0, "1024 TB" },
        { 1.5 * 1099511627776.0 * 1e6, "1.5e+06 TB" },
        { -1, "-1 B" },
        { -2048, "-2048 B" },
        { std::numeric_limits<double>::infinity(), "inf TB" },
        { std::numeric_limits<double>::quiet_NaN(), "nan B" },
    };
    for (const auto& c : sizes)
        EXPECT_EQ(DataSizes::formatSize(c.bytes), c.text) << c.bytes;

    struct TimeCase { double total, done, rate; const char* text; };
    const TimeCase times[] = {
        { -1, 0, 1000, "?" },
        { -1, 500, 0, "?" },
        { 1000, 0, 1000, "1.00s" },
        { 60, 0, 1, "60.00s" },
        { 61, 0, 1, "1.02m" },
        { 90, 0, 1, "1.50m" },
        { 3600, 0, 1, "60.00m" },
        { 86400, 0, 1, "24.00h" },
        { 129600, 0, 1, "1.50d" },
        { 90000, 0, 1, "1.04d" },
        { 100, 110, 1, "-10.00s" },
        { 0.125, 0, 1, "0.13s" },
        { 0.004, 0, 1, "0.00s" },
        { 8.64e24, 0, 1, "1e+20d" },
    };
    for (const auto& c : times)
        EXPECT_EQ(DataSizes::formatETA(c.total, c.done, c.rate), c.text) << c.total << " " << c.done;
}
} // namespace

TEST(DataSizes, Units)
{
    EXPECT_EQ(DataSizes::getUnits(), juce::StringArray({ "KB", "MB", "GB", "TB" }));
}

TEST(DataSizes, SizeAndTimeTexts)
{
    expectSizeAndTimeTexts();
}

TEST(DataSizes, TextsIgnoreACommaDecimalLocale)
{
    struct RestoreLocale
    {
        ~RestoreLocale() { std::setlocale(LC_ALL, previous.c_str()); }
        std::string previous = std::setlocale(LC_ALL, nullptr);
    } restoreLocale;

    const char* const candidates[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE" };
    const char* chosen = nullptr;
    for (const auto* name : candidates)
        if ((chosen = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (chosen == nullptr)
        GTEST_SKIP() << "no comma-decimal locale is installed";

    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    expectSizeAndTimeTexts();
}

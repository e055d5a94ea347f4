#include "data/credits.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace riz {
namespace {

TEST(FormatCredits, GermanDecimalComma)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        std::int64_t tenths;
        const char* text;
    } cases[] = {{0, "0"},
                 {10, "1"},
                 {15, "1,5"},
                 {-30, "-3"},
                 {-15, "-1,5"},
                 {9, "0,9"},
                 {123456789012, "12345678901,2"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatCredits(c.tenths), c.text) << c.tenths;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatCredits(15), "1.5");
    QLocale::setDefault(before);
}

} // namespace
} // namespace riz

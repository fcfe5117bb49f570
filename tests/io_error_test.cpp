#include <gtest/gtest.h>

#include "io_error.h"

using namespace quellmark;

namespace {

TEST(IoErrorMessage, EveryCodeShowsItsMessageWithThePeriod)
{
    const std::pair<int, const char *> table[] = {
        {2, "File not found."},
        {3, "Invalid filename."},
        {4, "Too many open files."},
        {5, "File access denied."},
        {100, "Read beyond end of file."},
        {101, "Disk full."},
        {106, "Invalid numeric input."},
        {102, "I/O error 102."},
        {32, "I/O error 32."},
        {0, "I/O error 0."},
        {-1, "I/O error -1."},
    };
    for (const auto &[code, shown] : table) {
        EXPECT_EQ(withClosingPeriod(ioErrorMessage(code)), shown) << code;
        EXPECT_EQ(withClosingPeriod(IoError(code).what()), shown) << code;
        EXPECT_EQ(IoError(code).code(), code);
    }
}

TEST(IoErrorMessage, SystemErrorsAlwaysShowTheirNumber)
{
    const IoError error = IoError::system(5);
    EXPECT_EQ(error.code(), 5);
    EXPECT_STREQ(error.what(), "I/O error 5");
}

TEST(IoErrorMessage, PeriodOnlyAfterCharactersSortingAfterIt)
{
    const std::pair<const char *, const char *> table[] = {
        {"", ""},
        {"Done.", "Done."},
        {"Trailing blank ", "Trailing blank "},
        {"Comma,", "Comma,"},
        {"Dash-", "Dash-"},
        {"Slash/", "Slash/."},
        {"Digit 7", "Digit 7."},
        {"Question?", "Question?."},
        {"caf\xc3\xa9", "caf\xc3\xa9."},
    };
    for (const auto &[message, shown] : table)
        EXPECT_EQ(withClosingPeriod(message), shown) << message;
}

} // namespace

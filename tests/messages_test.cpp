// The words a message is made of: texts from outside shown printable, and
// what a catch caught named for what it is.

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include <new>
#include <stdexcept>
#include <string>

#include "base/caught_error.h"
#include "base/printable.h"

namespace {

TEST(Printable, EscapesControlsAndBrokenBytesKeepsTheRest) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"saves/run 1 %d.json", "saves/run 1 %d.json"},
        {"line\nnext\r\tend", "line\\nnext\\r\\tend"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f", "del\\x7f"},
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x90\xa2", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x90\xa2"},
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},            // U+009B, the one-byte CSI
        {"\x9b" "2J", "\\x9b2J"},                      // a byte of no character
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"cut \xe2\x82", "cut \\xe2\\x82"},            // a sequence cut short
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.text;
        EXPECT_EQ(printable(c.shown), c.shown) << "printable twice changes " << c.shown;
    }
}

TEST(CaughtError, NamesOutOfMemoryAndNothingElseAsSuch) {
    const auto caught = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return caughtError("not enough memory");
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(caught([] { throw std::bad_alloc(); }), "not enough memory");
    EXPECT_EQ(caught([] { throw std::bad_array_new_length(); }), "not enough memory");
    EXPECT_EQ(caught([] { throw std::out_of_range("vector::at"); }), "internal error: vector::at");
    EXPECT_EQ(caught([] { throw 7; }), "internal error: an exception of unknown type");
    // A thread the system would not start says why.
    EXPECT_EQ(caught([] { throw std::system_error(EAGAIN, std::generic_category(), "cannot start a thread"); }),
              "cannot start a thread: Resource temporarily unavailable");
}

}  // namespace

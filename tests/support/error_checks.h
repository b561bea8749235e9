#pragma once

// What a call that must fail threw, for tests that check the kind of a
// failure and its message.

#include <string>

#include <gtest/gtest.h>

#include "util/errors.h"

namespace zelvane::testsupport {

// The message of the E that `f` throws; a test failure (and an empty text)
// when it throws nothing. Any other exception passes through.
template <class E, class F>
std::string error_text(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

// A data file's refusal: a KeyError for a missing member, else a ValueError.
struct DataError {
    bool key_error = false;
    std::string what;
};

// The refusal `f` throws; a test failure (and an empty ValueError) when it
// throws nothing.
template <class F>
DataError data_error(F&& f) {
    try {
        f();
    } catch (const KeyError& e) {
        return {true, e.what()};
    } catch (const ValueError& e) {
        return {false, e.what()};
    }
    ADD_FAILURE() << "no exception";
    return {};
}

// The raw value `f` gives, as text, or "refused: " and the message of the
// ValueError it throws.
template <class F>
std::string raw_or_refusal(F&& f) {
    try {
        return std::to_string(f());
    } catch (const ValueError& e) {
        return std::string("refused: ") + e.what();
    }
}

}  // namespace zelvane::testsupport

#pragma once

// Checks an error object's class and its message together.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "run/error_message.h"

// The error's text as the window writes it, with "." as decimal separator and
// before the period rule.
inline std::string WindowText(const std::exception& error) {
  return ivcurve::ErrorText(error, {ivcurve::MessageLanguage::Japanese});
}

// EXPECT_ERROR(statement, ErrorClass, "message"): statement must raise exactly
// ErrorClass (or a subclass) with exactly this message, in the window's words.
#define EXPECT_ERROR(statement, ErrorClass, expectedMessage)                        \
  do {                                                                              \
    bool raised_ = false;                                                           \
    try {                                                                           \
      statement;                                                                    \
    } catch (const ErrorClass& error_) {                                            \
      raised_ = true;                                                               \
      EXPECT_EQ(WindowText(error_), std::string(expectedMessage));                  \
    }                                                                               \
    EXPECT_TRUE(raised_) << #statement " did not raise " #ErrorClass;                \
  } while (false)

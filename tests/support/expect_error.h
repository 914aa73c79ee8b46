#pragma once

// Checks an error object's class and its message together.

#include <gtest/gtest.h>

#include <string>

// EXPECT_ERROR(statement, ErrorClass, "message"): statement must raise exactly
// ErrorClass (or a subclass) with exactly this message.
#define EXPECT_ERROR(statement, ErrorClass, expectedMessage)                        \
  do {                                                                              \
    bool raised_ = false;                                                           \
    try {                                                                           \
      statement;                                                                    \
    } catch (const ErrorClass& error_) {                                            \
      raised_ = true;                                                               \
      EXPECT_EQ(error_.Message(), std::string(expectedMessage));                    \
    }                                                                               \
    EXPECT_TRUE(raised_) << #statement " did not raise " #ErrorClass;                \
  } while (false)

// Where Wine cannot behave like Windows on a pseudo-terminal, a test says so and is skipped there;
// on Windows itself it runs in full.
#pragma once

bool RunningUnderWine();

#define SKIP_UNDER_WINE(why)                       \
  do {                                             \
    if (RunningUnderWine()) GTEST_SKIP() << (why); \
  } while (0)

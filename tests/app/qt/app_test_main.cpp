// The runner of the window tests: the program's own application object with recording boxes,
// then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_test_support.h"

namespace {
VeskaApplication* app = nullptr;
}

VeskaApplication& TestApp() { return *app; }

int main(int argc, char** argv) {
  // The tests run without a display unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  RecordingBoxes boxes;
  VeskaApplication application(argc, argv, &boxes);
  app = &application;
  const int result = RUN_ALL_TESTS();
  app = nullptr;
  return result;
}

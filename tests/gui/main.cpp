/*
 * Runs the GUI tests under one desktop object and reports script failures as test failures.
 */
#include <gtest/gtest.h>

#include "afxtest.h"
#include "afxwin.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  CAfxDesktop desktop(argc, argv);
  CAfxTestScript::SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
  return RUN_ALL_TESTS();
}

/*
 * Sets up Google Test and the application desktop, turns failures reported by the test scripts
 * into test failures, and runs all the tests, on a described screen when Qt's platform is plain
 * "offscreen".
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "afxtest.h"
#include "afxwin.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Offscreen, the windows sit on a laptop's 1024x768 screen, the smallest
  // the program is laid out for.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // The process id keeps a test that runs this program again from sharing its parent's file.
  const std::filesystem::path screens = std::filesystem::temp_directory_path() /
                                        ("vexmora-app-screens-" + std::to_string(::getpid()) + ".json");
  if (platform && std::string(platform) == "offscreen") {
    std::ofstream(screens) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1024, )"
                              R"("height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
  }
  // Comes after the setenv() above, since Qt reads the platform when the application is created.
  CAfxDesktop desktop(argc, argv);
  CAfxTestScript::SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove(screens);
  return result;
}

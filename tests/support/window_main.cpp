// The one main of the window suites: the desktop is up before any window,
// and a script's unexpected or unused answer fails the test that ran it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "afxtest.h"
#include "afxwin.h"
#include "test_folder.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Offscreen, the windows sit on a laptop's 1024x768 screen, the smallest
  // the program is laid out for.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::filesystem::path screens =
      std::filesystem::temp_directory_path() / ("vexmora-screens-" + std::to_string(ProcessId()) + ".json");
  const bool bOffscreen = platform && std::string(platform) == "offscreen";
  if (bOffscreen) {
    std::ofstream(screens) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1024, )"
                              R"("height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const std::string value = "offscreen:configfile=" + screens.string();
#ifdef _WIN32
    _putenv_s("QT_QPA_PLATFORM", value.c_str());
#else
    ::setenv("QT_QPA_PLATFORM", value.c_str(), 1);
#endif
  }
  int result = 0;
  {
    CAfxDesktop desktop(argc, argv);
    CAfxTestScript::SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    result = RUN_ALL_TESTS();
  }
  if (bOffscreen) std::filesystem::remove(screens);
  return result;
}

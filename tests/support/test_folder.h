// A folder of the running test's own under the system's temporary folder:
// empty when the test starts, removed with all it holds when the test ends.
// Its name holds the test's and the process's, so suites of two build trees
// that run at once never share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

inline unsigned long ProcessId() {
#ifdef _WIN32
  return static_cast<unsigned long>(::_getpid());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

class TestFolder {
 public:
  TestFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "vexmora-";
    if (test) name += std::string(test->test_suite_name()) + "-" + test->name() + "-";
    for (char& c : name)
      if (c == '/') c = '-';  // parameterised names
    m_path = std::filesystem::temp_directory_path() / (name + std::to_string(ProcessId()));
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    std::filesystem::create_directories(m_path);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  operator const std::filesystem::path&() const { return m_path; }
  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
  std::string string() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
};

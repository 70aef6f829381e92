// The kernel's connector folders as a broken or hostile system may lay them
// out, in a folder of our own: umockdev cannot make an attribute a FIFO or
// give a connector a name with control characters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "displays.h"
#include "test_folder.h"

namespace {

void Attribute(const std::filesystem::path& connector, const char* name, const std::string& content) {
  std::ofstream(connector / name, std::ios::binary) << content;
}

std::filesystem::path Connector(const TestFolder& drm, const std::string& name, const char* status) {
  const std::filesystem::path dir = drm / name;
  std::filesystem::create_directories(dir);
  Attribute(dir, "status", std::string(status) + "\n");
  return dir;
}

const DisplayConnector* Named(const std::vector<DisplayConnector>& all, const std::string& connector) {
  const auto it = std::find_if(all.begin(), all.end(),
                               [&](const DisplayConnector& d) { return d.connector == connector; });
  return it == all.end() ? nullptr : &*it;
}

// A FIFO or a folder where the edid should be is refused at once, not waited
// on; control characters in a name reach no terminal raw.
TEST(DrmConnectors, OddAttributesAndNamesAreReadWithoutWaitingAndShownEscaped) {
  TestFolder drm;
  const std::string edid(128, '\x5A');
  Attribute(Connector(drm, "card0-HDMI-A-1", "connected"), "edid", edid);
  ASSERT_EQ(::mkfifo((Connector(drm, "card0-DP-1", "connected") / "edid").c_str(), 0600), 0);
  std::filesystem::create_directories(Connector(drm, "card0-DP-2", "connected") / "edid");
  Attribute(Connector(drm, "card0-DP-\x1b[2J\x7f-3", "disconnected"), "edid", "");
  std::filesystem::create_directories(drm / "card0-Virtual-1");  // no status: not a connector
  Attribute(drm.path(), "version", "drm 1.1.0\n");

  const std::vector<DisplayConnector> all = ListDrmConnectors(drm.string());
  ASSERT_EQ(all.size(), 4u);

  const DisplayConnector* hdmi = Named(all, "HDMI-A-1");
  ASSERT_NE(hdmi, nullptr);
  EXPECT_EQ(hdmi->card, "card0");
  EXPECT_EQ(hdmi->edid, edid);
  EXPECT_EQ(hdmi->readError, "");

  for (const char* odd : {"DP-1", "DP-2"}) {
    const DisplayConnector* d = Named(all, odd);
    ASSERT_NE(d, nullptr) << odd;
    EXPECT_TRUE(d->edid.empty()) << odd;
    EXPECT_FALSE(d->readError.empty()) << odd;
  }
  EXPECT_EQ(Named(all, "DP-1")->readError, "not a plain file");

  const DisplayConnector* escaped = Named(all, "DP-\\x1b[2J\\x7f-3");
  ASSERT_NE(escaped, nullptr);
  EXPECT_EQ(escaped->status, "disconnected");
  EXPECT_EQ(DisplayName(*escaped, all), "DP-\\x1b[2J\\x7f-3");
}

}  // namespace

// Which display a display:NAME operand means, and what is said when it
// means none, over connector lists made here; the system's own lists are
// tested under umockdev.
#include "displays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Leaves edidTooLong and readError as DisplayConnector sets them; a test that needs either one
// assigns it afterwards.
DisplayConnector Connector(const char* card, const char* name, const char* status, const std::string& edid) {
  DisplayConnector d;
  d.card = card;
  d.connector = name;
  d.status = status;
  d.edid = edid;
  return d;
}

// 128 bytes of 0x5A, without the header a real EDID starts with. The tests only need it to be
// non-empty, so a lookup that began to check the contents would fail here.
const std::string kEdid(128, '\x5A');

// DisplayName takes the whole list because a name depends on its neighbours: the card is put in
// front only when the list spans more than one card.
std::vector<std::string> Names(const std::vector<DisplayConnector>& all) {
  std::vector<std::string> names;
  for (const DisplayConnector& d : all) names.push_back(DisplayName(d, all));
  return names;
}

TEST(Displays, SortedByCardThenByNameWithNumbersByValue) {
  std::vector<DisplayConnector> all = {
      Connector("card10", "DP-1", "connected", ""), Connector("card2", "HDMI-A-1", "connected", ""),
      Connector("card2", "DP-10", "connected", ""), Connector("card2", "DP-2", "connected", ""),
      Connector("card2", "eDP-1", "connected", ""),
  };
  // Plain byte order would fail three ways here: card10 would come before card2, DP-10 before
  // DP-2, and HDMI-A-1 before eDP-1, since capitals sort below small letters.
  SortDisplays(all);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"card2-DP-2", "card2-DP-10", "card2-eDP-1",
                                                  "card2-HDMI-A-1", "card10-DP-1"}));
  // One card: the connector alone.
  all.pop_back();
  // This relies on the sort above: card10-DP-1 was last, so removing the last entry leaves card2
  // alone.
  EXPECT_EQ(Names(all), (std::vector<std::string>{"DP-2", "DP-10", "eDP-1", "HDMI-A-1"}));
}

// Each case sets exactly one of found and error; found being null selects the refusal checks.
struct FindCase {
  const char* operand;
  const char* found;  // the display's name, or null when refused
  const char* error;  // a part of the refusal
};

TEST(Displays, AnOperandFindsOneUsableDisplayOrIsRefusedNamingWhy) {
  const std::vector<DisplayConnector> oneCard = {
      Connector("card0", "HDMI-A-1", "connected", kEdid),
      Connector("card0", "DP-1", "disconnected", ""),
      Connector("card0", "DP-2", "connected", ""),
      Connector("card0", "eDP-1", "connected", kEdid),
  };
  // The card prefix is accepted even though one card makes it unnecessary. The bare operand counts
  // connected displays before looking at their EDIDs, so DP-2 is among the three although naming
  // it is refused.
  const FindCase cases[] = {
      {"display:HDMI-A-1", "HDMI-A-1", nullptr},
      {"display:hdmi-a-1", "HDMI-A-1", nullptr},
      {"display:card0-eDP-1", "eDP-1", nullptr},
      {"display:DP-1", nullptr, "display:DP-1: disconnected; only a connected display gives its EDID"},
      {"display:DP-2", nullptr, "display:DP-2: connected, but it gives no EDID"},
      {"display:VGA-1", nullptr, "display:VGA-1: no such display (connectors: HDMI-A-1 connected, "},
      {"display:", nullptr,
       "display: 3 displays are connected; name one: display:HDMI-A-1, display:DP-2, "
       "display:eDP-1"},
  };
  for (const FindCase& c : cases) {
    std::string error;
    const DisplayConnector* d = FindDisplay(c.operand, oneCard, error);
    if (c.found) {
      ASSERT_NE(d, nullptr) << c.operand << ": " << error;
      EXPECT_EQ(d->connector, c.found) << c.operand;
    } else {
      EXPECT_EQ(d, nullptr) << c.operand;
      // Position 0 means the message must begin with this text, which lets the VGA-1 case stop
      // partway through the connector list.
      EXPECT_EQ(error.find(c.error), 0u) << c.operand << ": " << error;
    }
  }
}

TEST(Displays, TheBareOperandIsTheOneConnectedDisplay) {
  // The disconnected connector comes first, so simply taking the first entry would fail.
  std::vector<DisplayConnector> all = {Connector("card0", "DP-1", "disconnected", ""),
                                       Connector("card0", "HDMI-A-1", "connected", kEdid)};
  std::string error;
  const DisplayConnector* d = FindDisplay("display:", all, error);
  ASSERT_NE(d, nullptr) << error;
  EXPECT_EQ(d->connector, "HDMI-A-1");

  // The one connected display gives no EDID: refused by its name.
  all[1].edid.clear();
  EXPECT_EQ(FindDisplay("display:", all, error), nullptr);
  EXPECT_EQ(error, "display:HDMI-A-1: connected, but it gives no EDID");

  all[1].status = "disconnected";
  EXPECT_EQ(FindDisplay("display:", all, error), nullptr);
  EXPECT_EQ(error, "display: no display is connected (connectors: DP-1 disconnected, HDMI-A-1 disconnected)");

  // The temporary list is gone after this statement, so the result may only be compared with null,
  // never dereferenced.
  EXPECT_EQ(FindDisplay("display:", {}, error), nullptr);
  EXPECT_EQ(error, "display: no display is connected (this machine shows no display connectors)");
}

TEST(Displays, TwoCardsNeedTheCardWhereAConnectorNameRepeats) {
  const std::vector<DisplayConnector> all = {Connector("card0", "HDMI-A-1", "connected", kEdid),
                                             Connector("card1", "HDMI-A-1", "connected", kEdid),
                                             Connector("card1", "DP-3", "connected", kEdid)};
  std::string error;
  EXPECT_EQ(FindDisplay("display:HDMI-A-1", all, error), nullptr);
  EXPECT_EQ(error,
            "display:HDMI-A-1: more than one display has that name; name one: display:card0-HDMI-A-1, "
            "display:card1-HDMI-A-1");
  const DisplayConnector* d = FindDisplay("display:card1-HDMI-A-1", all, error);
  ASSERT_NE(d, nullptr) << error;
  // Both HDMI entries have the same connector name, so only the address shows which was chosen.
  // The result points into the caller's list and lasts no longer than that list.
  EXPECT_EQ(d, &all[1]);
  // A name that is unique still works without its card.
  d = FindDisplay("display:DP-3", all, error);
  ASSERT_NE(d, nullptr) << error;
  EXPECT_EQ(d, &all[2]);
}

TEST(Displays, AnEdidThatCouldNotBeReadWholeIsRefused) {
  std::vector<DisplayConnector> all = {Connector("card0", "HDMI-A-1", "connected", kEdid)};
  // The edid bytes stay filled in, so the flag alone must cause the refusal.
  all[0].edidTooLong = true;
  std::string error;
  EXPECT_EQ(FindDisplay("display:HDMI-A-1", all, error), nullptr);
  EXPECT_EQ(error, "display:HDMI-A-1: its EDID is longer than 1048576 bytes; no EDID is that long");
  // Cleared so that the next refusal can come only from readError.
  all[0].edidTooLong = false;
  all[0].readError = "Permission denied";
  EXPECT_EQ(FindDisplay("display:HDMI-A-1", all, error), nullptr);
  EXPECT_EQ(error, "display:HDMI-A-1: cannot read its EDID: Permission denied");

  // Windows: no cards, instance names.
  DisplayConnector monitor = Connector("", "DISPLAY\\DEL4098\\5&2A3B&0&UID4352", "connected", kEdid);
  EXPECT_EQ(DisplayName(monitor, {monitor}), "DISPLAY\\DEL4098\\5&2A3B&0&UID4352");
  EXPECT_NE(FindDisplay("display:display\\del4098\\5&2a3b&0&uid4352", {monitor}, error), nullptr) << error;
  // With an empty card, joining card and connector by a dash would give this spelling; it must not
  // count as a name.
  EXPECT_EQ(FindDisplay("display:-DISPLAY\\DEL4098\\5&2A3B&0&UID4352", {monitor}, error), nullptr);
}

}  // namespace

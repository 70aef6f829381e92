/*
 * Turns a display operand into the EDID bytes of exactly one display, or into a reason why not.
 * ReadDisplayEdid takes a new sorted list from DiscoverDisplays, and FindDisplay picks one entry
 * from it. A display's name depends on which other cards are in the list, so the same whole list
 * must go to each call that makes or matches names.
 */
#include "displays.h"

#include <algorithm>
#include <cctype>

namespace {

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes go first because std::equal would read past the end of a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "DP-2" before "DP-10", "card2" before "card10".
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Leading zeros do not make a number larger.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros the longer run of digits is the larger number: "2" comes before "10"
      // as 1 < 2. Nothing is converted, so no length of number can overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      // The runs are now equally long, so the order of their text is the order of their values.
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
    } else {
      if (Lower(a[i]) != Lower(b[j])) return Lower(a[i]) < Lower(b[j]);
      ++i;
      ++j;
    }
  }
  // One name has run out, and the one with less left goes first: "DP" before "DP-1". Two used up
  // together give false, as a sort needs for equals.
  return a.size() - i < b.size() - j;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

std::vector<DisplayConnector> DiscoverDisplays() {
  std::vector<DisplayConnector> displays = ListDisplayConnectors();
  SortDisplays(displays);
  return displays;
}

void SortDisplays(std::vector<DisplayConnector>& displays) {
  std::stable_sort(displays.begin(), displays.end(),
                   [](const DisplayConnector& a, const DisplayConnector& b) {
                     if (a.card != b.card) return NaturalLess(a.card, b.card);
                     return NaturalLess(a.connector, b.connector);
                   });
}

std::string DisplayName(const DisplayConnector& display, const std::vector<DisplayConnector>& all) {
  if (display.card.empty()) return display.connector;
  // With DP-1 on both card0 and card1 the names are "card0-DP-1" and "card1-DP-1"; with card0
  // alone, just "DP-1".
  const bool bOneCard = std::all_of(
      all.begin(), all.end(), [&](const DisplayConnector& other) { return other.card == display.card; });
  return bOneCard ? display.connector : display.card + "-" + display.connector;
}

bool IsDisplayOperand(const std::string& operand) {
  // The sizeof counts the terminator, hence the - 1. An operand shorter than the prefix compares
  // unequal and does not throw.
  return operand.compare(0, sizeof kDisplayPrefix - 1, kDisplayPrefix) == 0;
}

const DisplayConnector* FindDisplay(const std::string& operand, const std::vector<DisplayConnector>& all,
                                    std::string& error) {
  // The min keeps substr from throwing on an operand shorter than the prefix; the name is then
  // empty, as for "display:" alone.
  const std::string name = operand.substr(std::min(operand.size(), sizeof kDisplayPrefix - 1));
  auto operandOf = [&](const DisplayConnector& d) { return kDisplayPrefix + DisplayName(d, all); };
  std::vector<std::string> everyName;
  for (const DisplayConnector& d : all) everyName.push_back(DisplayName(d, all) + " " + d.status);
  const std::string known =
      all.empty() ? "this machine shows no display connectors" : "connectors: " + Join(everyName);

  std::vector<const DisplayConnector*> found;
  if (name.empty()) {
    for (const DisplayConnector& d : all)
      if (d.Connected()) found.push_back(&d);
    if (found.empty()) {
      error = "display: no display is connected (" + known + ")";
      return nullptr;
    }
  } else {
    for (const DisplayConnector& d : all) {
      // One condition with three spellings, so a display enters the list once even if all of them
      // match. A bare "dp-1" can still match on two cards, which is refused below as ambiguous.
      if (EqualNoCase(DisplayName(d, all), name) || EqualNoCase(d.connector, name) ||
          (!d.card.empty() && EqualNoCase(d.card + "-" + d.connector, name)))
        found.push_back(&d);
    }
    if (found.empty()) {
      error = operand + ": no such display (" + known + ")";
      return nullptr;
    }
  }
  if (found.size() > 1) {
    std::vector<std::string> names;
    for (const DisplayConnector* d : found) names.push_back(operandOf(*d));
    error = name.empty() ? "display: " + std::to_string(found.size()) +
                               " displays are connected; name one: " + Join(names)
                         : operand + ": more than one display has that name; name one: " + Join(names);
    return nullptr;
  }
  const DisplayConnector& d = *found.front();
  // A display found by name may be disconnected; the search by empty name took connected ones
  // only.
  if (!d.Connected()) {
    error = operandOf(d) + ": " + (d.status.empty() ? "status unknown" : d.status) +
            "; only a connected display gives its EDID";
    return nullptr;
  }
  // The specific reasons come before the empty check, since a failed read may leave no bytes too.
  // An EDID that is too long holds its start, so the empty check alone would let it through.
  if (!d.readError.empty()) {
    error = operandOf(d) + ": cannot read its EDID: " + d.readError;
    return nullptr;
  }
  if (d.edidTooLong) {
    error = operandOf(d) + ": its EDID is longer than " + std::to_string(kMaxDisplayEdidBytes) +
            " bytes; no EDID is that long";
    return nullptr;
  }
  if (d.edid.empty()) {
    error = operandOf(d) + ": connected, but it gives no EDID";
    return nullptr;
  }
  // Points into `all`, so it holds only while the caller keeps that vector unchanged.
  return &d;
}

bool ReadDisplayEdid(const std::string& operand, std::string& edid, std::string& error,
                     std::string* resolved) {
  const std::vector<DisplayConnector> all = DiscoverDisplays();
  const DisplayConnector* display = FindDisplay(operand, all, error);
  if (!display) return false;
  // Copied because the list ends with this function. On failure neither edid nor resolved is
  // touched.
  edid = display->edid;
  if (resolved) *resolved = kDisplayPrefix + DisplayName(*display, all);
  return true;
}

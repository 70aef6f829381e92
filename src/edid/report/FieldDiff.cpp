/*
 * Decodes both images into blocks, sections and fields and reports their differences as a flat
 * list of changes. DiffFields pairs blocks by index and sections by numbered title, and
 * DiffSection compares each pair by field name. The two formatters at the end render that list as
 * text or JSON without going back to the images.
 */
#include "report/FieldDiff.h"

#include <map>

#include "report/Fields.h"
#include "report/Json.h"

namespace edid {

namespace {

// A section's fields by name. A name the section gives once is one field
// whose value may change; a name it gives several times (the established
// timings' "Apple", a list that repeats its items) is a list, whose items
// are whole lines that come and go.
struct Section {
  std::map<std::string, std::vector<std::string>> values;  // name → its values, in order
  std::vector<std::string> order;                          // names as they first come
};

Section Read(const DecodedSection& decoded) {
  Section s;
  for (const DecodedField& f : decoded.fields) {
    auto& values = s.values[f.name];
    // Tested before the value is added, so a repeated name enters the order once. The map sorts by
    // name and could not give back the decode's order.
    if (values.empty()) s.order.push_back(f.name);
    values.push_back(f.value);
  }
  return s;
}

// Sections by title, a repeated title numbered by its place ("Video data
// block", "Video data block #2"), in the order they come.
std::vector<std::pair<std::string, Section>> Sections(const DecodedBlock& block) {
  std::vector<std::pair<std::string, Section>> out;
  std::map<std::string, int> seen;
  for (const DecodedSection& s : block.sections) {
    // Numbering makes titles unique within a block, but it matches by place: if the first of two
    // equal titles goes away, the old first is compared with the new first and the old "#2" is
    // reported as removed.
    const int n = ++seen[s.title];
    out.emplace_back(n == 1 ? s.title : s.title + " #" + std::to_string(n), Read(s));
  }
  return out;
}

// The pointer refers into the given vector, which must outlive its use; null means the title is
// absent.
const Section* Find(const std::vector<std::pair<std::string, Section>>& sections, const std::string& title) {
  for (const auto& [t, s] : sections)
    if (t == title) return &s;
  return nullptr;
}

// A null side stands for a section that image lacks, so the other side's fields all come out as
// added or removed. Names follow the old section's order, then those only the new one has.
void DiffSection(std::size_t block, const std::string& title, const Section* a, const Section* b,
                 std::vector<FieldChange>& out) {
  static const Section kNone;
  const Section& from = a ? *a : kNone;
  const Section& to = b ? *b : kNone;
  std::vector<std::string> names = from.order;
  for (const std::string& n : to.order)
    if (!from.values.count(n)) names.push_back(n);
  for (const std::string& name : names) {
    const auto fa = from.values.find(name), fb = to.values.find(name);
    const std::vector<std::string> none;
    const std::vector<std::string>& va = fa == from.values.end() ? none : fa->second;
    const std::vector<std::string>& vb = fb == to.values.end() ? none : fb->second;
    // Only a name with exactly one value on both sides can be Changed. One value against none, or
    // against two, is handled as a list below.
    if (va.size() == 1 && vb.size() == 1) {
      if (va[0] != vb[0]) out.push_back({FieldChange::Changed, block, title, name, va[0], vb[0]});
      continue;
    }
    // As lists: each value the other side lacks (counted, so a repeat too).
    std::map<std::string, int> left;
    for (const std::string& v : vb) ++left[v];
    // With old values A, A and new value A, the count for A starts at 1: the first A uses it up,
    // the second finds 0 and is reported as removed.
    for (const std::string& v : va)
      if (left[v]-- <= 0) out.push_back({FieldChange::Removed, block, title, name, v, ""});
    std::map<std::string, int> right;
    for (const std::string& v : va) ++right[v];
    for (const std::string& v : vb)
      if (right[v]-- <= 0) out.push_back({FieldChange::Added, block, title, name, "", v});
  }
}

}  // namespace

std::vector<FieldChange> DiffFields(const Image& oldImage, const Image& newImage) {
  const std::vector<DecodedBlock> a = DecodeFields(Parse(oldImage)), b = DecodeFields(Parse(newImage));
  std::vector<FieldChange> out;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const DecodedBlock* ba = i < a.size() ? &a[i] : nullptr;
    const DecodedBlock* bb = i < b.size() ? &b[i] : nullptr;
    if (!ba || !bb) {
      const DecodedBlock& only = ba ? *ba : *bb;
      // A block only one image has is reported whole, with an empty section and its title as the
      // field; its fields are not listed.
      out.push_back({ba ? FieldChange::Removed : FieldChange::Added, i, "", only.title, ba ? ba->title : "",
                     bb ? bb->title : ""});
      continue;
    }
    // A changed title does not end the comparison: the sections below are still matched, so shared
    // titles give field changes too.
    if (ba->title != bb->title) out.push_back({FieldChange::Changed, i, "", "block", ba->title, bb->title});
    const auto sa = Sections(*ba), sb = Sections(*bb);
    // The first loop covers sections of the old image, matched or not; the second adds those only
    // the new image has, so no section is reported twice.
    for (const auto& [title, section] : sa) DiffSection(i, title, &section, Find(sb, title), out);
    for (const auto& [title, section] : sb)
      if (!Find(sa, title)) DiffSection(i, title, nullptr, &section, out);
  }
  return out;
}

std::string FormatFieldChanges(const std::vector<FieldChange>& changes) {
  std::string text;
  for (const FieldChange& c : changes) {
    text += "block " + std::to_string(c.block) + (c.section.empty() ? "" : " " + c.section) + ": " + c.field;
    switch (c.kind) {
      case FieldChange::Changed:
        text += ": " + c.oldValue + " \u2192 " + c.newValue;
        break;
      case FieldChange::Removed:
        // For a whole block the field already is the title, so repeating the value in brackets is
        // left out.
        text += " removed" + (c.section.empty() || c.oldValue.empty() ? "" : " (" + c.oldValue + ")");
        break;
      case FieldChange::Added:
        text += " added" + (c.section.empty() || c.newValue.empty() ? "" : " (" + c.newValue + ")");
        break;
    }
    text += "\n";
  }
  return text;
}

std::string FieldChangesJson(const std::string& a, const std::string& b,
                             const std::vector<FieldChange>& changes) {
  // Indexed by FieldChange::Kind, so the order must stay that of the enum: Changed, Added,
  // Removed.
  static const char* const kKinds[] = {"changed", "added", "removed"};
  std::string json = "{\"a\": " + JsonString(a) + ", \"b\": " + JsonString(b) +
                     ", \"equal\": " + (changes.empty() ? "true" : "false") + ", \"fields\": [";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const FieldChange& c = changes[i];
    json += std::string(i ? ", " : "") + "{\"block\": " + std::to_string(c.block) +
            ", \"section\": " + (c.section.empty() ? "null" : JsonString(c.section)) +
            ", \"field\": " + JsonString(c.field) + ", \"change\": \"" + kKinds[c.kind] + "\"" +
            ", \"old\": " + (c.kind == FieldChange::Added ? "null" : JsonString(c.oldValue)) +
            ", \"new\": " + (c.kind == FieldChange::Removed ? "null" : JsonString(c.newValue)) + "}";
  }
  return json + "]}\n";
}

}  // namespace edid

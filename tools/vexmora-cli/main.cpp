// vexmora-cli: EDID files from the command line; the subcommands and the
// usage text are those of Subcommands.h.
#include <cstring>
#include <exception>
#include <iostream>
#include <streambuf>
#include <string>

#include "CliCommands.h"
#include "ProduceCli.h"
#include "Subcommands.h"
#include "afxbase.h"
#include "afxmain.h"
#include "version.h"

namespace {

// Messages name what they were given, and a given name can be as long as the
// system lets an argument be: a line on stderr is cut after kKeep bytes,
// and says how much it lost where it ends.
class CLineCutter : public std::streambuf {
 public:
  explicit CLineCutter(std::streambuf* out) : m_out(out) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
    if (c == '\n') {
      if (m_cut > 0) {
        const std::string note = "\u2026 (" + std::to_string(m_cut) + " more bytes)";
        m_out->sputn(note.data(), static_cast<std::streamsize>(note.size()));
      }
      m_line = m_cut = 0;
      return m_out->sputc(static_cast<char>(c));
    }
    // A character of several bytes is kept or cut whole.
    const bool continuation = (c & 0xC0) == 0x80;
    if (m_cut > 0 || (m_line >= kKeep && !continuation)) {
      ++m_cut;
      return ch;
    }
    ++m_line;
    return m_out->sputc(static_cast<char>(c));
  }
  int sync() override { return m_out->pubsync(); }

 private:
  static constexpr std::size_t kKeep = 1000;
  std::streambuf* m_out;
  std::size_t m_line = 0, m_cut = 0;
};

}  // namespace

int main(int argc, char** argv) {
  AfxInitCommandLine(argc, argv);
  std::streambuf* const stderrBuf = std::cerr.rdbuf();
  CLineCutter cutter(stderrBuf);
  std::cerr.rdbuf(&cutter);
  struct Restore {
    std::streambuf* buf;
    ~Restore() { std::cerr.rdbuf(buf); }
  } restore{stderrBuf};
  // Options may stand before the command and are its own: `-q read` is
  // `read -q`. The command is the first word that names one; the tool's own
  // -h, --help and --version may stand before it too.
  int at = 1;
  while (at < argc && !edidcli::FindSubcommand(argv[at]) && std::strcmp(argv[at], "--") != 0) {
    if (std::strcmp(argv[at], "-h") == 0 || std::strcmp(argv[at], "--help") == 0) {
      std::cout << edidcli::UsageText();
      return edidcli::kExitOk;
    }
    if (std::strcmp(argv[at], "--version") == 0) {
      std::cout << "vexmora-cli " << VEXMORA_VERSION << "\n";
      return edidcli::kExitOk;
    }
    if (argv[at][0] != '-' && (at == 1 || argv[at - 1][0] != '-')) break;  // neither option nor its value
    ++at;
  }
  const edidcli::Subcommand* found = at < argc ? edidcli::FindSubcommand(argv[at]) : nullptr;
  if (!found) {
    // The first word that is neither an option nor a number (a value).
    const char* word = nullptr;
    for (int i = 1; !word && i < argc; ++i)
      if (argv[i][0] != '-' && std::strspn(argv[i], "0123456789") != std::strlen(argv[i])) word = argv[i];
    if (argc >= 2)
      std::cerr << "vexmora-cli: " << (word ? "unknown command " : "no command") << (word ? word : "")
                << "\n";
    std::cerr << edidcli::UsageText();
    return edidcli::kExitUsage;
  }
  const edidcli::Subcommand& sub = *found;
  edidcli::Args args(argv + 1, argv + at);
  args.insert(args.end(), argv + at + 1, argv + argc);
  edidcli::HideLedgerPasswords(argc, argv, std::cerr);
  // Whatever a reader meets, it reports; nothing ends the program unasked.
  try {
    return sub.handler(args, std::cout, std::cerr);
  } catch (CException* e) {
    char text[512] = "";
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
    std::cerr << "vexmora-cli " << sub.name << ": " << text << "\n";
  } catch (const std::exception& e) {
    std::cerr << "vexmora-cli " << sub.name << ": " << e.what() << "\n";
  }
  return edidcli::kExitUsage;
}

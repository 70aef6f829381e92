// vexmora-cli keeps data safe: every writing command through the one output
// path, the backup never over the input, stdout holding only data, and an
// interrupted transfer that leaves the port usable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "BoxIo.h"
#include "CliCommands.h"
#include "afxfile.h"
#include "device_fixture.h"
#include "io/Import.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_shell.h"

namespace fs = std::filesystem;
using namespace edidcli;
using Bytes = VexmoraSim::Bytes;

namespace {

// Google Test builds a new fixture object for each test, so every test starts with its own folder
// and whatever state DeviceTest gives the simulated box.
class CliSafety : public DeviceTest {
 protected:
  std::string P(const std::string& name) const { return (dir / name).string(); }
  TestFolder dir;
};

// Outputs are compared as image bytes rather than as text, so a hex file and a raw file pass
// through the same check. A failed decode is recorded but doesn't stop the caller, which then
// compares whatever the result holds.
Bytes Decoded(const std::string& content) {
  ImportResult image;
  std::string error;
  EXPECT_TRUE(DecodeEdid("output", content, kMaxReadBlocks, image, error)) << error;
  return image.image.bytes();
}

// Standard output sent to a file for one call.
std::string CapturingStdout(const std::string& file, const std::function<void()>& call) {
  // Text already waiting in stdio's buffer has to leave before the switch, or it would land in the
  // capture file.
  std::fflush(stdout);
  // This duplicate is the only way back to the real standard output once dup2 has replaced it.
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  call();
  // Flushed while the descriptor still points at the file; otherwise buffered data would go to the
  // real output and be missing from the result.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  return ReadAll(file);
}

// Runs four commands against seven kinds of target. Each pair must either deliver the expected
// image and leave the target the kind of file it was, or refuse and leave the old content alone.
TEST_F(CliSafety, EveryWritingCommandTakesTheOneOutputPath) {
  const std::string input = SamplePath("dell-u2414h-badck.bin").string();
  const Bytes sample = Sample("dell-u2414h-badck.bin");
  Bytes fixed = sample;
  // Byte 255 is the checksum of block 1. The sample holds 0x37 there, while 0x69 makes the block's
  // 128 bytes sum to 0 modulo 256.
  fixed[255] = 0x69;
  const Bytes boxImage = VexmoraSim::DefaultImage();
  const bool root = ::geteuid() == 0;

  // run gets the target path as its argument; expected is the image the target must decode to,
  // whatever format the command writes.
  struct Command {
    const char* name;
    std::function<CliResult(const std::string&)> run;
    Bytes expected;
  };
  const Command kCommands[] = {
      {"convert",
       [&](const std::string& t) {
         return RunCli(CmdConvert, {input, t, "--to", "bin"});
       },
       sample},
      {"fix-checksums",
       [&](const std::string& t) {
         return RunCli(CmdFixChecksums, {input, t, "--to", "hex"});
       },
       fixed},
      {"read -o",
       [&](const std::string& t) {
         return RunCli(CmdRead, {"-q", "-o", t});
       },
       boxImage},
      {"write --backup",
       [&](const std::string& t) {
         // The backup must hold what the box had before the write, so the expected image is
         // boxImage and not the input. --force is needed because the input's wrong checksum would
         // otherwise stop the command.
         return RunCli(CmdWrite, {"-q", input, "--backup", t, "--force"});
       },
       boxImage},
  };
  enum Kind { Regular, Link, ReadOnly, Locked, Device, Fifo, Stdout };
  const struct {
    Kind kind;
    const char* name;
  } kTargets[] = {{Regular, "regular file"},
                  {Link, "link"},
                  {ReadOnly, "read-only file"},
                  {Locked, "locked file"},
                  {Device, "device node"},
                  {Fifo, "FIFO with a reader"},
                  {Stdout, "-"}};

  for (const Command& command : kCommands) {
    for (const auto& target : kTargets) {
      SCOPED_TRACE(std::string(command.name) + " to a " + target.name);
      if (target.kind == Device && !root) continue;  // mknod needs root
      // An empty folder for each pair makes the entry count at the end of the loop meaningful.
      fs::remove_all(dir);
      fs::create_directories(dir);
      // A write to the previous target has replaced the box's image, so image and received bytes
      // are both reset before the next run.
      sim.SetImage(boxImage);
      sim.ClearReceived();
      const int stored = sim.StoredCount();
      std::string path = P("out.bin");
      // Declared outside the switch so that the exclusive open lasts while the command runs.
      CFile holder;
      int fifoReader = -1;
      switch (target.kind) {
        case Regular:
        case ReadOnly:
        case Locked:
          WriteAll(path, "previous");
          ::chmod(path.c_str(), target.kind == ReadOnly ? 0444 : 0640);
          // Only root can give a file away. The foreign owner shows later whether writing the
          // output kept the owner and group.
          if (root) {
            ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
          }
          if (target.kind == Locked) {
            ASSERT_EQ(TRUE, holder.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive));
          }
          break;
        case Link:
          WriteAll(P("real.bin"), "previous");
          // The link's target is relative, so it resolves against the link's folder and not the
          // current directory.
          fs::create_symlink("real.bin", path);
          break;
        case Device:
          path = P("null");  // the same device as /dev/null
          ASSERT_EQ(0, ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)));
          break;
        case Fifo:
          path = P("fifo");
          ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
          // With O_NONBLOCK this open returns without waiting for a writer. A reader must exist
          // before the command opens the FIFO for writing, and the output is small enough to wait
          // in the pipe until it is read below.
          fifoReader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
          ASSERT_GE(fifoReader, 0);
          break;
        case Stdout:
          path = "-";
          break;
      }

      CliResult r{};
      std::string written;
      if (target.kind == Stdout)
        written = CapturingStdout(P("stdout"), [&] { r = command.run(path); });
      else
        r = command.run(path);

      // The refusal is expected for root as well, although permission bits such as 0444 don't stop
      // root from writing.
      const bool refused = target.kind == ReadOnly || target.kind == Locked;
      EXPECT_EQ(refused ? kExitUsage : kExitOk, r.code) << r.err;
      if (refused) {
        holder.Close();
        EXPECT_EQ("previous", ReadAll(path));
        EXPECT_NE(r.err.find("out.bin"), std::string::npos) << r.err;
        if (std::string(command.name) == "write --backup") {
          // The command has returned: a write would have been sent by now.
          const Bytes received = sim.Received();
          // A write would add the probe 0x53 and the request 0x57 after this 0x52.
          EXPECT_EQ(received, Bytes{0x52}) << "only the backup's read request reaches the box";
          EXPECT_FALSE(sim.WaitStored(stored + 1, 300)) << "the box was written although its backup failed";
          EXPECT_EQ(sim.Image(), boxImage);
        }
        continue;
      }
      switch (target.kind) {
        case Regular: {
          written = ReadAll(path);
          struct stat st {};
          ASSERT_EQ(0, ::stat(path.c_str(), &st));
          EXPECT_EQ(0640u, st.st_mode & 07777);
          if (root) {
            EXPECT_EQ(65534u, st.st_uid);
            EXPECT_EQ(65534u, st.st_gid);
          }
          break;
        }
        case Link:
          // Had the link been replaced by a file, this would fail and real.bin would still say
          // "previous".
          EXPECT_TRUE(fs::is_symlink(path));
          written = ReadAll(P("real.bin"));
          break;
        case Device:
          EXPECT_TRUE(fs::is_character_file(path));
          break;
        case Fifo: {
          EXPECT_TRUE(fs::is_fifo(path));
          char buffer[4096];
          // Reading ends at 0 once the command has closed its end. If a writer were still open,
          // the non-blocking read would return -1 instead of hanging.
          ssize_t n;
          while ((n = ::read(fifoReader, buffer, sizeof buffer)) > 0) written.append(buffer, n);
          ::close(fifoReader);
          break;
        }
        default:
          break;
      }
      // The null device discards its input, so there is nothing to compare.
      if (target.kind != Device) {
        EXPECT_EQ(command.expected, Decoded(written));
      }
      // A link target leaves two entries, the link and real.bin. The others leave one: the target
      // itself or, for "-", the capture file.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
                target.kind == Link ? 2 : 1)
          << "a temporary file was left behind";
    }
  }
}

TEST_F(CliSafety, ABackupOverTheInputIsRefusedBeforeAnythingIsSent) {
  const std::string input = P("mine.bin");
  // Works on a copy, so a command that did overwrite its input could not damage the shared sample.
  WriteAll(input, ReadAll(SamplePath("dell-u2414h-badck.bin")));
  fs::create_symlink("mine.bin", P("alias.bin"));
  const std::string before = ReadAll(input);
  // The same file under three names: the identical path, a symbolic link and a path with "./".
  // Comparing the strings alone would catch just the first.
  for (const std::string& backup : {input, P("alias.bin"), P("./mine.bin")}) {
    SCOPED_TRACE(backup);
    // Without --force the sample's wrong checksum would also stop the write, but with
    // kExitDifferent. Expecting kExitUsage shows that the backup path was what got refused.
    const CliResult r = RunCli(CmdWrite, {input, "--backup", backup, "--verify"});
    EXPECT_EQ(kExitUsage, r.code);
    EXPECT_NE(r.err.find("Nothing was sent"), std::string::npos) << r.err;
    EXPECT_EQ(before, ReadAll(input));
  }
  // Gives stray bytes time to arrive; an immediate look could find the box empty too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(sim.Received().empty());
  EXPECT_EQ(sim.Image(), VexmoraSim::DefaultImage());
}

TEST_F(CliSafety, ReadIntoAFileGivesAFileTheToolReadsAndAPipeWritesTheBox) {
  const ShellResult r =
      RunShell("cd '" + dir.string() + "' && vexmora-cli read > box.hex && vexmora-cli show box.hex");
  ASSERT_EQ(0, r.code) << r.err;
  // rfind with position 0 can match only at the start, so a result of 0 means the output begins
  // with this line.
  EXPECT_EQ(0u, r.out.rfind("box.hex: hexadecimal text, 2 block(s)\n", 0)) << r.out;
  EXPECT_NE(r.err.find("Finish reading the EDID data from PC to Vexmora."), std::string::npos);

  // And back: an .edd through a pipe into the box.
  const int stored = sim.StoredCount();
  const ShellResult w = RunShell("vexmora-cli convert -q '" VEXMORA_SAMPLES
                                 "/dell-u2414h-badck.bin' - --to edd | vexmora-cli write -q --force -");
  // A pipeline's status is that of its last command, here the write.
  ASSERT_EQ(0, w.code) << w.err;
  EXPECT_EQ("", w.out + w.err);
  ASSERT_TRUE(sim.WaitStored(stored + 1, 15000));
  EXPECT_EQ(Sample("dell-u2414h-badck.bin"), sim.Image());
}

TEST_F(CliSafety, AnInterruptedWriteClosesThePortForTheNextUser) {
  // CI runs as root, whom the terminal's exclusive flag does not stop: both
  // runs then go as nobody, as an ordinary user would.
  const bool root = ::geteuid() == 0;
  if (root) {
    // The unprivileged user has to enter this folder to run the copied program and read the input.
    fs::permissions(dir, fs::perms::all);
    ASSERT_EQ(0, ::chmod(sim.TerminalPath().c_str(), 0666));
  }
  const std::string as = root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  // A copy nobody can reach, wherever the build folder lies.
  std::string cli = VEXMORA_BINARY_DIR "/vexmora-cli";
  if (root) {
    fs::copy_file(cli, P("vexmora-cli"));
    cli = P("vexmora-cli");
  }
  const std::string input = P("in.bin");
  WriteAll(input, ReadAll(SamplePath("dell-u2414h-badck.bin")));
  ::chmod(input.c_str(), 0644);

  int errPipe[2];
  ASSERT_EQ(0, ::pipe(errPipe));
  // The child's shell runs this after "exec", and setpriv also replaces itself with the program,
  // so the forked pid is the tool's own and SIGTERM reaches it directly.
  const std::string command = as + "'" + cli + "' write --force '" + input + "'";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(errPipe[1], STDERR_FILENO);
    ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(errPipe[1]);
  // Probe, command and count, then 40 of the 256 image bytes.
  const bool midway = sim.WaitReceived(3 + 40, 20000);
  ::kill(pid, SIGTERM);
  int status = 0;
  // Waiting before reading works because the short messages fit in the pipe. The read loop below
  // then ends at end of file, since the parent has closed its own copy of the write end.
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  std::string err;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, n);
  ::close(errPipe[0]);
  // Checked only now, when the child has been reaped and its error text can be shown.
  ASSERT_TRUE(midway) << err;

  EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  // 128 + 15, the shell's convention for SIGTERM. The tool must exit with it by itself, after
  // reporting, rather than die from the signal.
  EXPECT_EQ(143, WEXITSTATUS(status));
  EXPECT_NE(err.find("terminated;"), std::string::npos) << err;
  EXPECT_NE(err.find(" of 256 bytes sent to the box; the box now holds a partial image"), std::string::npos)
      << err;
  EXPECT_LT(sim.Received().size(), 3u + 256u);

  // The box drops a half-received image after a second of silence.
  ASSERT_TRUE(sim.WaitIdle(30000));
  // Run as the same user as the write, so an exclusive flag left on the terminal would make this
  // open fail.
  const ShellResult again = RunShell(as + "'" + cli + "' read -q");
  EXPECT_EQ(0, again.code) << again.err;
  EXPECT_EQ(FormatHexText(edid::Image(VexmoraSim::DefaultImage())), again.out);
}

// A terminal as the output is most likely the box's own port, which would
// take the bytes for commands: every writing command refuses it, unless it
// is the terminal the program runs on.
TEST_F(CliSafety, AnOutputThatIsAnotherTerminalIsRefused) {
  // Non-blocking, so that arrived() returns when no bytes are left; O_NOCTTY keeps the new
  // terminal from becoming the test's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  const std::string terminal = ::ptsname(master);
  // Kept open so nothing written is lost between the commands' opens.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // Drains the master side, so each call returns just what came since the previous one.
  auto arrived = [&] {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  };
  const std::string input = SamplePath("dell-u2414h-badck.bin").string();
  const struct {
    const char* name;
    std::function<CliResult(const std::string&)> run;
  } kCommands[] = {
      {"convert",
       [&](const std::string& t) {
         return RunCli(CmdConvert, {input, t, "--to", "bin"});
       }},
      {"fix-checksums",
       [&](const std::string& t) {
         return RunCli(CmdFixChecksums, {input, t});
       }},
      {"edit",
       [&](const std::string& t) {
         return RunCli(CmdEdit, {input, t, "--serial", "7"});
       }},
      {"read -o",
       [&](const std::string& t) {
         return RunCli(CmdRead, {"-q", "-o", t});
       }},
      {"write --backup",
       [&](const std::string& t) {
         return RunCli(CmdWrite, {"-q", input, "--backup", t, "--force"});
       }},
  };
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.name);
    const CliResult r = c.run(terminal);
    EXPECT_EQ(kExitUsage, r.code) << r.err;
    EXPECT_TRUE(r.Says(terminal + " is a terminal, perhaps the box's serial port: nothing is written to it"))
        << r.err;
    EXPECT_EQ("", arrived());
  }
  EXPECT_EQ(0, sim.StoredCount()) << "the box was written although its backup was refused";

  // The terminal the program runs on takes the output.
  std::fflush(stdout);
  // Standard input alone is switched to the slave side, which is enough to make it the terminal
  // the program runs on; the same path refused above must now be accepted.
  const int savedIn = ::dup(STDIN_FILENO);
  ::dup2(slave, STDIN_FILENO);
  const CliResult r = RunCli(CmdConvert, {input, terminal, "--to", "hex"});
  ::dup2(savedIn, STDIN_FILENO);
  ::close(savedIn);
  EXPECT_EQ(kExitOk, r.code) << r.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string shown = arrived();
  // Only the eight header bytes are searched for, because a terminal may change line ends on the
  // way, such as "\n" to "\r\n".
  EXPECT_NE(shown.find("00 ff ff ff ff ff ff 00"), std::string::npos) << shown;
  ::close(slave);
  ::close(master);
}

}  // namespace

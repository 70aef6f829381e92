/*
 * Exercises file access on real paths, sockets, devices and locks, and checks that each failure
 * arrives with the right cause and text. Open and OpenForOutput report failure by returning FALSE
 * and filling an optional exception object, while Write and Remove throw a CFileException pointer
 * that the catcher must release. Output goes through OpenForOutput and then WriteAndReplace with
 * the same path, and the later tests check what this pair does to a socket, a locked file and a
 * deleted one. Temporary names in those tests carry the process id, so parallel runs don't
 * collide.
 */
#include "afxfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string MessageOf(CFileException& e) {
  char text[300];
  EXPECT_EQ(e.GetErrorMessage(text, sizeof text), TRUE);
  return text;
}

TEST(CFileException, CausesAndTexts) {
  struct {
    int osError;
    int cause;
    const char* name;
    const char* text;
  } cases[] = {
      {ENOSPC, CFileException::diskFull, "/tmp/a.edd", "Disk full while accessing /tmp/a.edd."},
      {EIO, CFileException::hardIO, "", "A hardware I/O error was reported while accessing an unnamed file."},
      {EACCES, CFileException::accessDenied, "x.edd", "Access to x.edd was denied."},
      {ENOENT, CFileException::fileNotFound, "y.edd", "y.edd was not found."},
      {EWOULDBLOCK, CFileException::sharingViolation, "z", "A sharing violation occurred while accessing z."},
      {ENOTDIR, CFileException::badPath, "p/q", "p/q contains an invalid path."},
      {EPROTO, CFileException::genericException, "g", "An unexpected error occurred while accessing g."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << c.text;
    try {
      CFileException::ThrowOsError(c.osError, c.name);
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, c.cause);
      EXPECT_EQ(e->m_lOsError, c.osError);
      EXPECT_EQ(MessageOf(*e), c.text);
      EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
      // Thrown by pointer, so the handler owns the object and releases it once the checks are
      // done.
      e->Delete();
    }
  }
  CFileException cut(CFileException::diskFull, ENOSPC, "/a/long/path.edd");
  // Ten bytes hold nine characters and the terminator, so the message is cut right after "Disk
  // full" and the call still returns TRUE.
  char small[10];
  EXPECT_EQ(cut.GetErrorMessage(small, sizeof small), TRUE);
  EXPECT_STREQ(small, "Disk full");
}

TEST(CFile, OpenFailuresSayWhyOnlyWhenAsked) {
  CFile f;
  EXPECT_EQ(f.Open("/nonexistent-dir/x.edd", CFile::modeRead), FALSE);
  CFileException e;
  EXPECT_EQ(f.Open("/nonexistent-dir/x.edd", CFile::modeRead, &e), FALSE);
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(MessageOf(e), "/nonexistent-dir/x.edd was not found.");
  // Linux itself lets a directory be opened for reading, so the refusal has to come from the
  // class. The same exception object is reused and its cause overwritten.
  EXPECT_EQ(f.Open("/tmp", CFile::modeRead, &e), FALSE);
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  EXPECT_EQ(f.IsOpen(), FALSE);
}

TEST(CFile, WriteReadAndExclusiveOpen) {
  // The old text is longer than "hello", so the five-byte read further down also proves that
  // modeCreate emptied the file.
  const fs::path p = fs::temp_directory_path() / "afxfile-test.bin";
  { std::ofstream(p) << "old contents that must go"; }
  CFile w;
  ASSERT_EQ(w.Open(p.c_str(), CFile::modeCreate | CFile::modeWrite), TRUE);
  EXPECT_EQ(w.GetFilePath(), p.c_str());
  // Held by one open, the file refuses a second one and keeps its contents.
  CFile second;
  CFileException e;
  EXPECT_EQ(second.Open(p.c_str(), CFile::modeCreate | CFile::modeWrite, &e), FALSE);
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  w.Write("hello", 5);
  w.Flush();
  w.Close();
  w.Close();  // closing a closed file does nothing

  CFile r;
  ASSERT_EQ(r.Open(p.c_str(), CFile::modeRead), TRUE);
  char buf[16] = {};
  EXPECT_EQ(r.Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "hello");
  // At the end of the file Read returns 0 instead of raising.
  EXPECT_EQ(r.Read(buf, sizeof buf), 0u);
  r.SeekToBegin();
  EXPECT_EQ(r.Read(buf, 2), 2u);
  r.Abort();
  EXPECT_EQ(r.IsOpen(), FALSE);

  const fs::path q = p.string() + ".renamed";
  CFile::Rename(p.c_str(), q.c_str());
  EXPECT_TRUE(fs::exists(q));
  CFile::Remove(q.c_str());
  try {
    CFile::Remove(q.c_str());
    FAIL() << "removing a missing file did not raise";
  } catch (CFileException* x) {
    EXPECT_EQ(x->m_cause, CFileException::fileNotFound);
    x->Delete();
  }
}

TEST(CFile, WriteToAFullDeviceRaisesDiskFull) {
  CFile f;
  // Opening this Linux device succeeds and every write to it fails with ENOSPC, so the error must
  // surface from Write itself, with no Flush or Close needed.
  ASSERT_EQ(f.Open("/dev/full", CFile::modeWrite), TRUE);
  try {
    f.Write("x", 1);
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::diskFull);
    EXPECT_EQ(MessageOf(*e), "Disk full while accessing /dev/full.");
    e->Delete();
  }
}

TEST(CFile, AnOutputThatIsASocketIsWrittenThroughAConnection) {
  const fs::path p = fs::temp_directory_path() / ("afxfile-test-" + std::to_string(::getpid()) + ".sock");
  // A leftover name would make bind fail, since it doesn't reuse an existing path.
  fs::remove(p);
  const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(0, ::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  // Once listening, the kernel completes a connection before accept is called. That lets one
  // thread connect, write four bytes into the socket buffer and only then accept.
  ASSERT_EQ(0, ::listen(server, 1));

  CFile out;
  ASSERT_EQ(TRUE, out.OpenForOutput(p.c_str()));
  out.WriteAndReplace(p.c_str(), "edid", 4);
  const int peer = ::accept(server, nullptr, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(4, ::read(peer, buffer, sizeof buffer));
  EXPECT_STREQ("edid", buffer);
  EXPECT_TRUE(fs::is_socket(p)) << "the socket was replaced by a file";
  ::close(peer);
  ::close(server);
  fs::remove(p);
}

// An output another program holds under any kind of lock is not replaced:
// flock, fcntl and lockf alike.
TEST(CFile, AnOutputLockedByAnyMeansIsLeftAlone) {
  const fs::path p = fs::temp_directory_path() / ("afxfile-locked-" + std::to_string(::getpid()) + ".bin");
  struct Case {
    const char* how;
    // Returns 0 once the lock is held. The lambdas below capture nothing, so they convert to this
    // plain function pointer.
    int (*lock)(int fd);
  };
  const Case cases[] = {
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX); }},
      {"fcntl",
       [](int fd) {
         // Zeroed start and length, measured from SEEK_SET, cover the whole file however long it
         // grows.
         struct flock l {};
         l.l_type = F_WRLCK;
         l.l_whence = SEEK_SET;
         return ::fcntl(fd, F_SETLK, &l);
       }},
      {"lockf", [](int fd) { return ::lockf(fd, F_TLOCK, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    { std::ofstream(p) << "theirs"; }
    // Held in a process of its own, as another program holds it.
    int ready[2], done[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(done));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(done[1]);
      const int fd = ::open(p.c_str(), O_RDWR);
      const char ok = fd >= 0 && c.lock(fd) == 0 ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
      char x;
      // Blocks until the parent closes its write end. The child closed its own copy first,
      // otherwise end of file would never arrive and the lock would be held forever.
      n = ::read(done[0], &x, 1);
      ::_exit(0);
    }
    ::close(done[0]);
    ::close(ready[1]);
    char ok = 0;
    // Waiting for this byte guarantees the lock is in place before the open is tried; without it
    // the two processes would race.
    ASSERT_EQ(1, ::read(ready[0], &ok, 1));
    EXPECT_EQ('y', ok);
    CFile out;
    CFileException e;
    EXPECT_EQ(FALSE, out.OpenForOutput(p.c_str(), &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    ::close(done[1]);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    // The refused open must not have truncated the file. The child has been reaped by now, so its
    // lock is gone too.
    std::ifstream in(p);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
    // Let go, the file is written.
    ASSERT_EQ(TRUE, out.OpenForOutput(p.c_str()));
    // The same CFile serves again after its failed open. The next case starts by writing "theirs"
    // afresh.
    out.WriteAndReplace(p.c_str(), "ours", 4);
  }
  fs::remove(p);
}

// /proc/self/fd/N of a file already deleted is written in place: no new file
// takes the name the link shows ("NAME (deleted)").
TEST(CFile, AnOutputThatIsADeletedFileIsWrittenWhereItIs) {
  const fs::path folder = fs::temp_directory_path() / ("afxfile-deleted-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path p = folder / "gone.bin";
  { std::ofstream(p) << "old contents, longer than the new"; }
  // This descriptor keeps the file's data alive after its name is removed, and gives the /proc
  // link something to point at. Read-only is enough, because opening the link makes a new open
  // with its own access mode.
  const int fd = ::open(p.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  fs::remove(p);
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  CFile out;
  ASSERT_EQ(TRUE, out.OpenForOutput(link.c_str()));
  out.WriteAndReplace(link.c_str(), "edid", 4);
  // Any entry here would mean the output was created under a new name instead of reaching the
  // deleted file.
  EXPECT_TRUE(fs::is_empty(folder)) << fs::directory_iterator(folder)->path();
  char buffer[64] = {};
  // Asking for 64 bytes and getting 4 shows that the longer old contents were cut off, not just
  // overwritten at the front.
  EXPECT_EQ(4, ::pread(fd, buffer, sizeof buffer, 0));
  EXPECT_STREQ("edid", buffer);
  ::close(fd);
  fs::remove_all(folder);
}

}  // namespace

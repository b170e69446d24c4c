// Runs the built zylgeo binary as a child process for the tool's tests.
#include "tests/tools/zylgeo_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace zyl::testing {

namespace {

// An anonymous temporary file: created, then unlinked while kept open.
int TempFile() {
  std::string name = (std::filesystem::temp_directory_path() / "zylgeo_cli_XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name.c_str());
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Runs zylgeo with `args`, `input` on standard input and standard output to a
// temporary file, or to `stdout_path` if given.
}  // namespace

ZylgeoResult RunZylgeo(const std::vector<std::string>& args, const std::string& input,
                       const char* stdout_path) {
  const int in = TempFile();
  if (write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write the input file");
  }
  lseek(in, 0, SEEK_SET);
  const int out = stdout_path != nullptr ? open(stdout_path, O_WRONLY) : TempFile();
  const int err = TempFile();
  if (out < 0) throw std::runtime_error("cannot open the output");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(ZYLGEO_EXE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ZYLGEO_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " ZYLGEO_EXE);
  int status = 0;
  waitpid(pid, &status, 0);

  ZylgeoResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdout_path == nullptr) r.out = ReadAll(out);
  r.err = ReadAll(err);
  close(in);
  close(out);
  close(err);
  return r;
}

}  // namespace zyl::testing

// The simulator's command line: any arguments end in a run (code 0) or one refusal (code 2),
// never a crash or another code. The run is kept to two frames in a folder of its own, and no
// screenshot is written anywhere.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kes::sim {
int main(int argc, char** argv);
}

namespace {

std::string workDir() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  static const auto dir = base / ("kes-fuzz-sim-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return dir.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = workDir();
  static const bool quiet = [] {
    return std::freopen("/dev/null", "w", stdout) != nullptr;  // the traces
  }();
  (void)quiet;
  // Arguments are the input's lines (at most 16, each at most 200 bytes).
  std::vector<std::string> args = {"kestrune-sim", "--frames", "2", "--data", dir};
  std::string arg;
  for (std::size_t i = 0; i <= size && args.size() < 21; ++i) {
    if (i == size || data[i] == '\n') {
      if (arg.find("screenshot") != std::string::npos) return 0;  // writes files
      args.push_back(arg);
      arg.clear();
    } else if (arg.size() < 200) {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int code = kes::sim::main(static_cast<int>(args.size()), argv.data());
  if (code != 0 && code != 2) {
    std::fprintf(stderr, "sim: exit code %d\n", code);
    std::abort();
  }
  return 0;
}

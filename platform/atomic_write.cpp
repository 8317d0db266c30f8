#include "platform/atomic_write.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "platform/services.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kes {

namespace fs = std::filesystem;

namespace {

// A link chain longer than this is a loop (the same bound the kernel uses).
constexpr int kMaxLinkHops = 40;
// Name clashes of random temporary names mean something is planting files: give up then.
constexpr int kMaxNameTries = 64;

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::atomic<SaveListener*> theListener{nullptr};

std::string randomSuffix() {
  thread_local std::mt19937_64 rng([] {
    std::random_device rd;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ static_cast<std::uint64_t>(now);
  }());
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}

// Hidden, in the target's own folder (a rename never crosses file systems), never a name the
// game reads.
fs::path temporaryName(const fs::path& target) {
  // Joined as paths, so a file name outside the code page keeps its letters on Windows.
  fs::path tmp = target.parent_path() / ".";
  tmp += target.filename();
  tmp += ".";
  tmp += randomSuffix();
  tmp += ".tmp";
  return tmp;
}

#ifdef _WIN32

std::string lastErrorText() {
  const DWORD code = GetLastError();
  char* msg = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&msg), 0, nullptr);
  std::string text = n && msg ? std::string(msg, n) : "error " + std::to_string(code);
  if (msg) LocalFree(msg);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

bool writeReplace(const fs::path& target, const std::string& text, std::string* error) {
  const std::wstring wideTarget = target.wstring();
  const DWORD oldAttributes = GetFileAttributesW(wideTarget.c_str());
  fs::path tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int tries = 0; h == INVALID_HANDLE_VALUE; ++tries) {
    tmp = temporaryName(target);
    // CREATE_NEW fails on any existing name, a planted link included.
    h = CreateFileW(tmp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE &&
        (GetLastError() != ERROR_FILE_EXISTS || tries + 1 >= kMaxNameTries))
      return fail(error, "cannot create a temporary file beside " + target.string() + ": " +
                             lastErrorText());
  }
  bool ok = true;
  std::string why;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, text.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      ok = false;
      why = "cannot write " + tmp.string() + ": " + lastErrorText();
    }
    done += wrote;
  }
  if (ok && !FlushFileBuffers(h)) {
    ok = false;
    why = "cannot flush " + tmp.string() + ": " + lastErrorText();
  }
  CloseHandle(h);
  // Hidden, system and similar marks stay with the file; read-only makes the move fail, as
  // it should.
  if (ok && oldAttributes != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesW(tmp.wstring().c_str(),
                       oldAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  if (ok && !MoveFileExW(tmp.wstring().c_str(), wideTarget.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    why = "cannot replace " + target.string() + ": " + lastErrorText();
  }
  if (!ok) {
    DeleteFileW(tmp.wstring().c_str());
    return fail(error, why);
  }
  return true;
}

#else

std::string errnoText(int e) { return std::strerror(e); }

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeReplace(const fs::path& target, const std::string& text, std::string* error) {
  // Everything happens relative to the folder opened once: were the folder renamed or swapped
  // for another mid-write, the temporary file would still be renamed or removed where it was
  // made, never left behind, and never land in the folder swapped in.
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0)
    return fail(error, "cannot create a temporary file beside " + target.string() + ": " +
                           errnoText(errno));
  const std::unique_ptr<const int, void (*)(const int*)> dirCloser(
      &dfd, [](const int* d) { ::close(*d); });
  const std::string name = target.filename().string();
  struct stat old {};
  const bool replacing = ::fstatat(dfd, name.c_str(), &old, 0) == 0;
  fs::path tmp;
  std::string tmpName;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    tmp = temporaryName(target);
    tmpName = tmp.filename().string();
    fd = ::openat(dfd, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || tries + 1 >= kMaxNameTries))
      return fail(error, "cannot create a temporary file beside " + target.string() + ": " +
                             errnoText(errno));
  }
  std::string why;
  bool ok = true;
  if (replacing) {
    // The saved file keeps its permissions (and, where we may, its owner).
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      ok = false;
      why = "cannot keep the permissions of " + target.string() + ": " + errnoText(errno);
    }
  }
  if (ok && !writeAll(fd, text)) {
    ok = false;
    why = "cannot write " + tmp.string() + ": " + errnoText(errno);
  }
  // Synced before the rename, or a power cut can leave the new name on a file of zeros.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    why = "cannot sync " + tmp.string() + ": " + errnoText(errno);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = "cannot write " + tmp.string() + ": " + errnoText(errno);
  }
  if (ok && ::renameat(dfd, tmpName.c_str(), dfd, name.c_str()) != 0) {
    ok = false;
    why = "cannot replace " + target.string() + ": " + errnoText(errno);
  }
  if (!ok) {
    ::unlinkat(dfd, tmpName.c_str(), 0);
    return fail(error, why);
  }
  // The rename reaches the disk only with the folder.
  if (::fsync(dfd) != 0 && errno != EINVAL)  // EINVAL: cannot be synced at all
    return fail(error, "cannot sync the folder " + dir.string() + ": " + errnoText(errno));
  return true;
}

#endif

}  // namespace

fs::path writeTarget(const fs::path& path, std::string* error) {
  fs::path p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::is_symlink(st)) return p;
    fs::path next = fs::read_symlink(p, ec);
    if (ec) {
      if (error) *error = "cannot read the link " + p.string() + ": " + ec.message();
      return {};
    }
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  if (error) *error = path.string() + ": too many levels of symbolic links";
  return {};
}

namespace {

bool writeChecked(const fs::path& path, const std::string& text, std::string* error) {
  std::string why;
  const fs::path target = writeTarget(path, &why);
  if (target.empty()) return fail(error, why);
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  // A device, a FIFO or a folder is never replaced by a regular file.
  if (fs::exists(st) && !fs::is_regular_file(st))
    return fail(error,
                "cannot replace " + target.string() + ": it exists and is not a regular file");
  if (!writeReplace(target, text, error)) return false;
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  removeStaleTemporaries(dir, kStaleTemporaryOfTarget, target.filename().string());
  return true;
}

}  // namespace

bool writeFileAtomic(const fs::path& path, const std::string& text, std::string* error) {
  std::string why;
  const bool ok = writeChecked(path, text, &why);
  if (SaveListener* l = theListener.load()) {
    if (ok)
      l->saved(path);
    else
      l->notSaved(path, why);
  }
  if (!ok && error) *error = why;
  return ok;
}

fs::path moveAside(const fs::path& path, const std::string& tag, std::string* error) {
  std::error_code ec;
  // Only a regular file of the game's own, where the game keeps it, is ever renamed.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
    if (error) *error = path.string() + " is not a regular file of the game's";
    return {};
  }
  const fs::path& target = path;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = target.filename().string() + "." + tag + "-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = target.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(aside, ec))) continue;
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file that appeared meanwhile.
    if (MoveFileExW(target.wstring().c_str(), aside.wstring().c_str(), MOVEFILE_WRITE_THROUGH))
      return aside;
    if (error) *error = "cannot rename " + target.string() + ": " + lastErrorText();
#else
    // link() never replaces an existing name; the unlink then leaves the kept copy alone.
    if (::link(target.c_str(), aside.c_str()) == 0) {
      ::unlink(target.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    // Some file systems have no hard links: a plain rename, checked just above.
    if (errno == EPERM || errno == ENOTSUP || errno == EXDEV) {
      if (::rename(target.c_str(), aside.c_str()) == 0) return aside;
    }
    if (error) *error = "cannot rename " + target.string() + ": " + errnoText(errno);
#endif
    return {};
  }
  if (error) *error = "no free name to keep " + target.string() + " aside";
  return {};
}

int removeStaleTemporaries(const fs::path& dir, fs::file_time_type::duration age,
                           const std::string& target) {
  int removed = 0;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "." + target name + "." + 16 hex digits + ".tmp", as temporaryName makes them.
    constexpr std::size_t kTail = 1 + 16 + 4;
    if (name.size() < 2 + kTail || name[0] != '.' || !name.ends_with(".tmp")) continue;
    const std::string hex = name.substr(name.size() - kTail + 1, 16);
    if (name[name.size() - kTail] != '.' ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos)
      continue;
    if (!target.empty() && name.compare(1, name.size() - 1 - kTail, target) != 0) continue;
    std::error_code e;
    if (!fs::is_regular_file(fs::symlink_status(it->path(), e))) continue;
    const auto written = fs::last_write_time(it->path(), e);
    if (e || now - written < age) continue;
    if (fs::remove(it->path(), e)) ++removed;
  }
  return removed;
}

void reportSaveFailure(const fs::path& path, const std::string& why) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mutex);
  if (!reported.insert(path.string()).second) return;
  std::cerr << "kestrune: " << path.string() << " was not saved: " << why << "\n";
}

void noteSaveRefused(const fs::path& path, const std::string& why) {
  if (SaveListener* l = theListener.load()) l->notSaved(path, why);
}

std::string shortSaveReason(const std::string& why) {
  const auto colon = why.rfind(": ");
  std::string out = colon == std::string::npos ? why : why.substr(colon + 2);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  constexpr std::size_t kMax = 40;
  if (out.size() > kMax) out.replace(kMax - 3, std::string::npos, "...");
  return out;
}

void setSaveListener(SaveListener* listener) { theListener.store(listener); }

}  // namespace kes

/*
 * Reads a zip held in memory into names and inflated contents, all or nothing: the first entry
 * that breaks a rule ends the read with a reason in error. readZip calls readEntries, which goes
 * through the archive twice. The first pass looks at headers alone and plans the files to read;
 * the second inflates those and counts what really comes out. libzip reads the caller's buffer in
 * place, so it must stay alive and unchanged until the call returns.
 */
#include "songs/formats/archive.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "songs/formats/text.hpp"

namespace kes {

namespace {

// Discarding drops the handle without writing anything back, which suits an archive opened
// read-only; it also releases the source the archive took over.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's name with '\' read as '/', or "" with `why` when it could escape the folder.
std::string checkedName(std::string_view raw, std::string& why) {
  std::string name(raw);
  // Done before the checks so that they see one separator: a\..\b becomes a/../b and is caught by
  // the split below.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.find('\0') != std::string::npos || name.empty()) {
    why = "an entry has an empty or broken name";
    return {};
  }
  // The second test is for drive names: C:/a has its colon at index 1.
  if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) {
    why = "entry \"" + name + "\" has an absolute name";
    return {};
  }
  for (auto part : formats::split(name, '/')) {
    // Whole parts are compared, so a..b passes while a/../b is refused.
    if (part == "..") {
      why = "entry \"" + name + "\" points outside the archive's folder";
      return {};
    }
  }
  return name;
}

bool isLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  // Unix keeps the file mode in the high 16 bits: 0120777 masked with 0170000 gives 0120000, a
  // symbolic link. Entries marked by another system, or with unreadable attributes, count as no
  // link.
  constexpr zip_uint32_t kTypeMask = 0170000, kLink = 0120000;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kTypeMask) == kLink;
}

}  // namespace

bool isArchiveFileName(std::string_view fileName) {
  const auto ext = formats::extension(fileName);
  return ext == "zip" || ext == "osz";
}

namespace {

std::optional<std::vector<ArchiveEntry>> readEntries(std::string_view bytes,
                                                     const ArchiveLimits& limits,
                                                     std::string& error) {
  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
  if (!source) {
    error = "cannot be read as a zip archive";
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &zipError));
  if (!archive) {
    // A failed open leaves the source with the caller; after a successful one the archive owns it,
    // and freeing it here would free it twice.
    zip_source_free(source);
    error = std::string("not a zip archive (") + zip_error_strerror(&zipError) + ")";
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  zip_error_fini(&zipError);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // Folders count towards this limit too, as they are left out only later. An archive with no
  // entries passes and gives an empty list.
  if (count < 0 || static_cast<zip_uint64_t>(count) > limits.maxEntries) {
    error = "the archive holds more than " + std::to_string(limits.maxEntries) + " entries";
    return std::nullopt;
  }
  // Every entry is checked by its header before anything is inflated.
  struct Planned {
    // The place in the archive, not in planned: the two differ once a folder has been skipped.
    zip_uint64_t index;
    std::string name;
    zip_uint64_t size;
  };
  std::vector<Planned> planned;
  std::uint64_t declared = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE)) {
      error = "entry " + std::to_string(i + 1) + " is damaged";
      return std::nullopt;
    }
    std::string why;
    std::string name = checkedName(st.name, why);
    if (name.empty()) {
      error = why;
      return std::nullopt;
    }
    if (isLink(archive.get(), i)) {
      error = "entry \"" + name + "\" is a link";
      return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      error = "entry \"" + name + "\" is encrypted";
      return std::nullopt;
    }
    // Skipped only after the name, link and encryption checks, so a folder with a bad name still
    // refuses the whole archive.
    if (name.back() == '/') continue;  // a folder
    if (st.size > limits.maxEntryBytes) {
      error = "entry \"" + name + "\" inflates to more than " +
              std::to_string(limits.maxEntryBytes >> 20) + " MB";
      return std::nullopt;
    }
    declared += st.size;
    // Tested after each addition: with the default limits two files of 512 MB just fit in 1 GB,
    // and a third is refused.
    if (declared > limits.maxTotalBytes) {
      error =
          "the archive inflates to more than " + std::to_string(limits.maxTotalBytes >> 20) + " MB";
      return std::nullopt;
    }
    planned.push_back({i, std::move(name), st.size});
  }

  // The headers may lie: the bytes that really come out are counted against the same limits.
  std::vector<ArchiveEntry> entries;
  std::uint64_t inflated = 0;
  for (const auto& p : planned) {
    // Declared inside the loop, so each entry is closed before the next one opens and before the
    // archive is discarded.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), p.index, 0));
    if (!file) {
      error = "entry \"" + p.name + "\" cannot be opened (" + zip_strerror(archive.get()) + ")";
      return std::nullopt;
    }
    ArchiveEntry entry{p.name, {}};
    // Room for what the header says, up to 16 MB: a lying header costs no memory up front.
    entry.bytes.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(p.size, 16u << 20)));
    char buffer[1 << 16];
    for (;;) {
      const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
      if (got < 0) {
        error = "entry \"" + p.name + "\" is damaged (" + zip_file_strerror(file.get()) + ")";
        return std::nullopt;
      }
      if (got == 0) break;
      inflated += static_cast<std::uint64_t>(got);
      // Tested before the append, so an entry never grows past its header's size; a lying one
      // costs at most one 64 KB buffer more.
      if (entry.bytes.size() + static_cast<std::size_t>(got) > p.size ||
          inflated > limits.maxTotalBytes) {
        error = "entry \"" + p.name + "\" inflates to more than its header says";
        return std::nullopt;
      }
      entry.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // Longer entries were refused in the loop, so a difference here means too few bytes. An empty
    // file has 0 on both sides and is kept.
    if (entry.bytes.size() != p.size) {
      error = "entry \"" + p.name + "\" is shorter than its header says";
      return std::nullopt;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::optional<std::vector<ArchiveEntry>> readZip(std::string_view bytes,
                                                 const ArchiveLimits& limits, std::string& error) {
  auto entries = readEntries(bytes, limits, error);
  // Entry names come from the archive: a message shows them on one line.
  if (!entries) error = formats::oneLine(error, 300);
  return entries;
}

}  // namespace kes

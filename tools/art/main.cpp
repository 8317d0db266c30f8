// kestrune-art: draws the game's sprites to PNG files so the art can be looked at.
//   kestrune-art DIR                 every sprite as DIR/<name>.png
//   kestrune-art --sheet FILE.png    all sprites on one contact sheet
//   kestrune-art --mock-play FILE.png [LEVEL]   a play screen put together from the sprites
//   kestrune-art --mock-song FILE.png [LEVEL]   the song screen, likewise
//   kestrune-art --mock-album FILE.png | --mock-splash FILE.png
//   kestrune-art --zoom NAME FACTOR FILE.png    one sprite's frames enlarged, on a checker board
//   kestrune-art --icon SIZE FILE.png  the app icon: the logo on black, SIZE pixels square
//   kestrune-art --ico FILE.ico      the same icon for Windows, at 16 to 256 pixels in one file
//   kestrune-art --time              how long drawing every sprite takes
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/art.hpp"
#include "assets/art/glyphs.hpp"
#include "assets/art/style.hpp"
#include "assets/sprites.hpp"
#include "platform/atomic_write.hpp"
#include "platform/png.hpp"
#include "tools/art/compose.hpp"

namespace kes::arttool {
namespace {

// The caller picks the stream: help prints this to stdout, while main sends it to stderr when the
// command line is wrong.
void usage(std::FILE* to) {
  std::fprintf(
      to,
      "usage: kestrune-art DIR | --sheet FILE.png | --mock-play FILE.png [LEVEL] |"
      " --mock-song FILE.png [LEVEL] | --mock-album FILE.png | --mock-splash FILE.png | "
      "--zoom NAME FACTOR FILE.png | --icon SIZE FILE.png | --ico FILE.ico | --time | --help\n");
}

// The long form, for --help.
void help() {
  usage(stdout);
  std::printf(
      "\nThe game's pictures, drawn from their recipes (no window needed):\n"
      "  DIR                     every sprite's frames as PNG files in DIR (made if missing)\n"
      "  --sheet FILE.png        every sprite on one contact sheet\n"
      "  --mock-play FILE.png [LEVEL]   a level in play, drawn from the sprites (level 1-10)\n"
      "  --mock-song FILE.png [LEVEL]   the song screen\n"
      "  --mock-album FILE.png   the album screen\n"
      "  --mock-splash FILE.png  the splash\n"
      "  --zoom NAME FACTOR FILE.png    one sprite's frames side by side, scaled (0 to 16]\n"
      "  --icon SIZE FILE.png    the app icon, SIZE x SIZE pixels (16 to 4096)\n"
      "  --ico FILE.ico          the app icon in the sizes Windows asks for, as one .ico file\n"
      "  --time                  how long each sprite takes to draw\n"
      "\nIt reads no data folder and no environment variable; exit codes: 0 done, 1 a file could\n"
      "not be written, 2 a bad argument.\n");
}

// Reports a failed write itself, so callers only have to turn false into exit code 1.
bool save(const std::string& path, const Image& img) {
  std::string why;
  if (writePng(path, img, &why)) return true;
  std::fprintf(stderr, "kestrune-art: %s was not written: %s\n", path.c_str(), why.c_str());
  return false;
}

// Drawn once per run.
const Image& strip(const SpriteInfo& s) {
  // Keyed by name, so two sprites must not share one. Elements of a std::map stay where they are
  // when others are added, which keeps the returned references valid for the whole run.
  static std::map<std::string, Image> cache;
  auto it = cache.find(s.name);
  if (it == cache.end()) it = cache.emplace(s.name, drawSprite(s)).first;
  return it->second;
}

// Draws a sprite from its cached strip. As in Screen::draw, x and y say where the sprite's origin
// lands, not its top left corner.
void put(Screen& sc, const SpriteInfo& s, int frame, double x, double y, double sx, double sy,
         Tint t = {}, double a = 1) {
  sc.draw(s, strip(s), frame, x, y, sx, sy, t, a);
}

// Red, green and blue for each level, indexed by level - 1. The play and song mock-ups tint pieces
// with it.
const int kLevelRgb[10][3] = {{173, 88, 122},  {215, 0, 215},   {189, 85, 234}, {138, 68, 138},
                              {77, 100, 150},  {115, 208, 226}, {255, 10, 10},  {223, 209, 207},
                              {150, 150, 150}, {43, 233, 131}};

// Paints over the whole picture, so it has to run before any sprite is placed. Opacity is left
// alone, as Screen already starts opaque.
void checker(Screen& sc) {
  // Screen only hands out a read-only view. Casting that away is valid because the screens passed
  // in are not const objects themselves.
  Image& img = const_cast<Image&>(sc.image());
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Squares are 16 pixels wide: at x = 20, y = 0 the sum is 1 + 0, which is odd, so the
      // lighter 52 is used.
      std::uint8_t v = ((x / 16 + y / 16) % 2) ? 52 : 40;
      std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      p[0] = p[1] = v;
      p[2] = static_cast<std::uint8_t>(v + 8);
    }
}

// The installed game's icon (the browser build's manifest).
int icon(int size, const std::string& path) { return save(path, drawAppIcon(size)) ? 0 : 1; }

// A Windows icon file holding the icon at the sizes Explorer and the task bar ask for, each
// stored as a PNG (which every Windows since Vista reads inside an .ico).
int ico(const std::string& path) {
  const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  const int count = static_cast<int>(std::size(sizes));
  std::vector<std::vector<std::uint8_t>> pngs;
  // All pictures are encoded before anything is written, because the directory at the head of the
  // file needs the length of each.
  for (int size : sizes) pngs.push_back(encodePng(drawAppIcon(size)));
  std::string file;
  // Numbers in an .ico file are stored low byte first, whatever the machine's own order: 0x0102
  // becomes 02 01.
  auto u16 = [&](unsigned v) {
    file += static_cast<char>(v & 0xff);
    file += static_cast<char>((v >> 8) & 0xff);
  };
  auto u32 = [&](std::size_t v) {
    u16(static_cast<unsigned>(v & 0xffff));
    u16(static_cast<unsigned>((v >> 16) & 0xffff));
  };
  u16(0);  // reserved
  u16(1);  // an icon, not a cursor
  u16(static_cast<unsigned>(count));
  // The first picture follows the 6-byte header and one 16-byte entry per size, so with seven
  // sizes it starts at byte 118.
  std::size_t offset = 6 + 16 * static_cast<std::size_t>(count);
  for (int i = 0; i < count; ++i) {
    const int size = sizes[i];
    file += static_cast<char>(size >= 256 ? 0 : size);  // 0 stands for 256
    file += static_cast<char>(size >= 256 ? 0 : size);
    file += '\0';  // no palette
    file += '\0';  // reserved
    u16(1);        // colour planes
    u16(32);       // bits per pixel
    u32(pngs[i].size());
    u32(offset);
    // Each picture begins where the one before it ends, which holds only while the loop below
    // appends them in the same order as these entries.
    offset += pngs[i].size();
  }
  for (const auto& png : pngs) file.append(png.begin(), png.end());
  std::string why;
  if (writeFileAtomic(path, file, &why)) return 0;
  std::fprintf(stderr, "kestrune-art: cannot write %s: %s\n", path.c_str(), why.c_str());
  return 1;
}

// Writes one PNG per sprite, with its frames side by side, and stops at the first that fails.
int dumpAll(const std::string& dir) {
  std::error_code ec;
  // An error here is not reported on its own: without the folder the first save fails, prints its
  // reason and gives exit code 1.
  std::filesystem::create_directories(dir, ec);
  for (const SpriteInfo* s : spr::all())
    if (!save(dir + "/" + s->name + ".png", strip(*s))) return 1;
  return 0;
}

// Works in two passes, since the height of the picture must be known before the Screen is made:
// the first sizes the rows, the second draws them.
int sheet(const std::string& path) {
  // One row per sprite, shrunk to fit 1800 px across, on a checker board.
  const int width = 1840;
  struct Row {
    const SpriteInfo* s;
    double scale;
    int h;
  };
  std::vector<Row> rows;
  // Starts at the top margin, the same 20 pixels at which y starts below; the two have to agree or
  // the last row is cut short.
  int total = 20;
  for (const SpriteInfo* s : spr::all()) {
    double full = static_cast<double>(s->width) * s->frames;
    // Shrinks but never enlarges. Ten frames 720 pixels wide make 7200, so the scale is at most
    // 1800 / 7200 = 0.25, and less if the height would still pass 420.
    double scale = std::min({1.0, 1800.0 / full, 420.0 / s->height});
    // Of the 44 extra pixels, 32 hold the label above the frames and 12 separate the row from the
    // next.
    int h = static_cast<int>(s->height * scale) + 44;
    rows.push_back({s, scale, h});
    total += h;
  }
  Screen sc(width, total);
  checker(sc);
  int y = 20;
  for (const Row& r : rows) {
    // Screen::text centres its words, so half their width is added to make every label start at x
    // = 20.
    sc.text(r.s->name, 20 + kes::art::textWidth(r.s->name, 18) / 2, y + 12, 18, {1, 1, 1});
    for (int f = 0; f < r.s->frames; ++f) {
      double x = 20 + f * r.s->width * r.scale;
      // Adding the scaled origin puts the frame's top left corner at x and y + 32, wherever its
      // origin is.
      put(sc, *r.s, f, x + r.s->originX * r.scale, y + 32 + r.s->originY * r.scale, r.scale,
          r.scale);
    }
    y += r.h;
  }
  return save(path, sc.image()) ? 0 : 1;
}

// Puts a play screen together from back to front, as each piece covers those placed before it. The
// level must be from 1 to 10, because it indexes the colour table and the background's frames;
// main checks that.
int mockPlay(const std::string& path, int level) {
  Screen sc(720, 1600);
  const int* c = kLevelRgb[level - 1];
  Tint tint = tintOf(c[0], c[1], c[2]);
  put(sc, spr::background, level - 1, 360, 800, 2, 2);
  // Four lanes ("HARD"); world pieces are seen turned half a circle.
  for (int i = 1; i < 4; ++i) put(sc, spr::divisor, 0, i * 180, 1600, -1, -25);
  // Each lane is 720 / 4 = 180 pixels wide, so i * 180 + 180 is the right edge of lane i.
  for (int i = 0; i < 4; ++i) put(sc, spr::touch_tecla, 0, i * 180 + 180, 1600, -2, -1.1, {}, 1);
  // The x values are the lane centres: 90, 270, 450 and 630.
  const int notes[][2] = {{90, 300}, {270, 520},  {630, 640},  {450, 820},
                          {90, 980}, {630, 1120}, {270, 1260}, {450, 1440}};
  // Minus one on both axes turns the note half a circle without changing its size.
  for (auto& n : notes) put(sc, spr::nota, 0, n[0], n[1], -1, -1, tint);
  put(sc, spr::sms_2, 5, 90, 1520, -1, -1, {}, 0.9);
  put(sc, spr::bala, 0, 630, 1380, -1, -1);
  put(sc, spr::linea, 0, 360, 1600 - 6, -1, -1);
  put(sc, spr::linea_2, 0, 360, 1600 - 6 - 300 + 900, -1, -1);
  put(sc, spr::linea, 0, 360, 1600, 1.2, -1.2);
  sc.text("0000001500", 360, 1586, 22, {1, 1, 1});
  put(sc, spr::sms, 0, 360, 260, 1, 1);
  put(sc, spr::sms, 2, 360, 400, 0.7, 0.7, {}, 0.7);
  put(sc, spr::vida, 0, 60, 130, 0.8, 0.8);
  put(sc, spr::pause, 0, 670, 50, 1, 1);
  return save(path, sc.image()) ? 0 : 1;
}

// Takes a level from 1 to 10, as mockPlay does, here to choose the cover, the tint and the number
// on the first button.
int mockSong(const std::string& path, int level) {
  // Laid out as the song screen places its pieces.
  Screen sc(720, 1600);
  // A new Screen is white, and no background sprite is drawn here, so the dark ground is filled in
  // first.
  sc.fill(9, 7, 22);
  const int* c = kLevelRgb[level - 1];
  Tint tint = tintOf(c[0], c[1], c[2]);
  put(sc, spr::portadas, level - 1, 360, 690, 2.5, 2.5);
  put(sc, spr::linea, 0, 360, 165, 1.2, 1.2);
  sc.text("LEVEL NAME", 360, 165, 26, {1, 1, 1});
  put(sc, spr::linea, 0, 360, 45, 1, 1);
  sc.text("HARD", 360, 45, 24, {1, 1, 1});
  put(sc, spr::button, 4, 85, 300, 1, 1);
  put(sc, spr::flecha, 0, 90, 1090, 1, 1);
  put(sc, spr::flecha, 1, 630, 1090, 1, 1);
  put(sc, spr::gamemodes, 0, 360, 1090, 1, 1);
  put(sc, spr::button, 0, 135, 1290, 1, 1);
  sc.text(std::to_string(level), 135, 1298, 34, {0, 0, 0});
  put(sc, spr::calibra, 0, 285, 1290, 1, 1);
  put(sc, spr::button, 1, 435, 1290, 1, 1);
  put(sc, spr::button, 6, 585, 1290, 1, 1);
  put(sc, spr::deco_gamemode_2, 0, 360, 1475, 1, 0.6, tint, 0.85);
  put(sc, spr::esquina, 0, 0, 1400, 1, 1);
  // The same corner piece serves both sides: a horizontal scale of -1 mirrors it about the right
  // edge.
  put(sc, spr::esquina, 0, 720, 1400, -1, 1);
  sc.text("RECORD 0", 360, 1475, 22, {1, 1, 1});
  return save(path, sc.image()) ? 0 : 1;
}

// Needs no level: the cover is always frame 0 and nothing is tinted.
int mockAlbum(const std::string& path) {
  Screen sc(720, 1600);
  sc.fill(9, 7, 22);
  put(sc, spr::linea, 0, 360, 45, 1, 1);
  sc.text("ALBUMS", 360, 45, 24, {1, 1, 1});
  put(sc, spr::portadas_2, 0, 360, 700, 2.4, 2.4);
  put(sc, spr::flecha, 0, 90, 1090, 1, 1);
  put(sc, spr::flecha, 1, 630, 1090, 1, 1);
  for (int i = 0; i < 3; ++i)
    put(sc, spr::button, i == 0 ? 1 : i == 1 ? 5 : 6, 210 + i * 150, 1350, 1, 1);
  put(sc, spr::linea, 0, 360, 1570, 1, 1);
  sc.text("TAP AN ALBUM", 360, 1570, 22, {1, 1, 1});
  return save(path, sc.image()) ? 0 : 1;
}

int mockSplash(const std::string& path) {
  Screen sc(720, 1600);
  sc.fill(0, 0, 0);
  // The negative vertical scale flips the logo upside down at half height, and with half opacity
  // it looks like a reflection under the upright one.
  put(sc, spr::logo, 0, 360, 920, 1, -0.5, {}, 0.5);
  put(sc, spr::logo, 0, 360, 640, 1, 1);
  put(sc, spr::logo, 0, 360, 1340, 0.3, 0.3);
  sc.text("TAP THE SCREEN TO START", 360, 1450, 24, {1, 1, 1});
  return save(path, sc.image()) ? 0 : 1;
}

// Returns 2 for a bad name or factor and 1 when the file cannot be written, so main can pass the
// result straight on as the exit code.
int zoom(const std::string& name, double factor, const std::string& path) {
  const SpriteInfo* s = spr::byName(name);
  // The range is tested as a negated whole so that NaN, which fails every comparison, is refused
  // too.
  if (!s || !(factor > 0 && factor <= 16)) {
    std::fprintf(stderr, "kestrune-art: no sprite %s, or zoom not in (0, 16]\n", name.c_str());
    return 2;
  }
  // Each frame gets 4 spare pixels on either side: one 32 pixels wide at factor 4 takes 128 + 8 =
  // 136.
  int fw = static_cast<int>(s->width * factor) + 8;
  Screen sc(fw * s->frames, static_cast<int>(s->height * factor) + 8);
  checker(sc);
  for (int f = 0; f < s->frames; ++f)
    put(sc, *s, f, f * fw + 4 + s->originX * factor, 4 + s->originY * factor, factor, factor);
  return save(path, sc.image()) ? 0 : 1;
}

// Prints a time for every sprite, then for each background frame, and last the total for the
// sprites.
int timeAll() {
  auto t0 = std::chrono::steady_clock::now();
  long pixels = 0;
  for (const SpriteInfo* s : spr::all()) {
    auto a = std::chrono::steady_clock::now();
    // Calls drawSprite directly, because a strip taken from the cache would cost no drawing time.
    Image img = drawSprite(*s);
    auto b = std::chrono::steady_clock::now();
    pixels += static_cast<long>(img.rgba.size() / 4);
    std::printf("%-22s %8.1f ms\n", s->name,
                std::chrono::duration<double, std::milli>(b - a).count());
  }
  // The sprite total ends here. The backgrounds below are drawn a second time, one by one, and
  // must not be counted in it.
  auto t1 = std::chrono::steady_clock::now();
  for (int f = 0; f < spr::background.frames; ++f) {
    auto a = std::chrono::steady_clock::now();
    art::Canvas cv(spr::background.width, spr::background.height);
    art::drawBackground(cv, f);
    auto b = std::chrono::steady_clock::now();
    std::printf("  background %2d          %6.1f ms\n", f + 1,
                std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::printf("all sprites: %.1f ms, %ld pixels\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(), pixels);
  return 0;
}

// A whole number from 1 to 10, or nothing.
std::optional<int> levelOf(const std::string& text) {
  // At most two characters, all digits, means std::stoi can neither throw nor overflow. A leading
  // zero passes, so 07 is level 7, while 0 and 11 are left to the range check.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int level = std::stoi(text);
  if (level < 1 || level > 10) return std::nullopt;
  return level;
}

// Returns the exit code for a bad argument, so that a caller can print and leave in one statement.
int refuse(const std::string& why) {
  std::fprintf(stderr, "kestrune-art: %s\n", why.c_str());
  return 2;
}

}  // namespace
}  // namespace kes::arttool

// Picks the form from the first argument and returns its result as the exit code. The known
// options are tried first, then anything else with a leading dash is refused, and only what is
// left is taken as a folder.
int main(int argc, char** argv) {
  using namespace kes::arttool;
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  const std::string a = argv[1];
  // Help has to stand alone: with anything after it, it falls through to the check for unknown
  // options and ends with 2.
  if ((a == "--help" || a == "-h") && argc == 2) {
    help();
    return 0;
  }
  const std::vector<std::string> rest(argv + 2, argv + argc);
  // Each form takes exactly its own arguments: anything more is refused, not ignored.
  auto takes = [&](std::size_t least, std::size_t most) {
    return rest.size() >= least && rest.size() <= most;
  };
  auto wrongCount = [&] { return refuse("wrong number of arguments for " + a); };
  if (a == "--time") return takes(0, 0) ? timeAll() : wrongCount();
  if (a == "--sheet") return takes(1, 1) ? sheet(rest[0]) : wrongCount();
  if (a == "--mock-album") return takes(1, 1) ? mockAlbum(rest[0]) : wrongCount();
  if (a == "--mock-splash") return takes(1, 1) ? mockSplash(rest[0]) : wrongCount();
  if (a == "--mock-play" || a == "--mock-song") {
    if (!takes(1, 2)) return wrongCount();
    // Only levelOf can leave this empty, and it is called only when a second argument exists, so
    // the message below may read rest[1].
    const auto level = rest.size() == 2 ? levelOf(rest[1]) : std::optional<int>(1);
    if (!level) return refuse("LEVEL must be a whole number from 1 to 10, not " + rest[1]);
    return a == "--mock-play" ? mockPlay(rest[0], *level) : mockSong(rest[0], *level);
  }
  if (a == "--icon") {
    if (!takes(2, 2)) return wrongCount();
    char* end = nullptr;
    const long size = std::strtol(rest[0].c_str(), &end, 10);
    // Catches text with no digits, a tail as in 64px, and numbers out of range. A value too large
    // for long comes back as the largest long and fails the upper limit.
    if (end == rest[0].c_str() || *end != '\0' || size < 16 || size > 4096)
      return refuse("SIZE must be a whole number of pixels from 16 to 4096, not " + rest[0]);
    return icon(static_cast<int>(size), rest[1]);
  }
  if (a == "--ico") return takes(1, 1) ? ico(rest[0]) : wrongCount();
  if (a == "--zoom") {
    if (!takes(3, 3)) return wrongCount();
    char* end = nullptr;
    const double factor = std::strtod(rest[1].c_str(), &end);
    // Checks only that the whole text is a number. strtod also accepts inf and nan, and these are
    // turned away by the range test in zoom.
    if (end == rest[1].c_str() || *end != '\0')
      return refuse("FACTOR must be a number, not " + rest[1]);
    return zoom(rest[0], factor, rest[2]);
  }
  // Without this a mistyped option would be taken as a folder name and filled with pictures.
  if (a.rfind('-', 0) == 0) {
    usage(stderr);
    return 2;
  }
  if (!rest.empty()) return refuse("one folder only, then nothing: " + rest[0]);
  return dumpAll(a);
}

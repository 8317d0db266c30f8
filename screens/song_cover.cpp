#include "screens/song_cover.hpp"

#include <algorithm>
#include <sstream>

#include "state/outline.hpp"

namespace kes {

namespace {
constexpr double kHalf = 120;      // half the side of a cover at scale 1
constexpr double kFrame = 10;      // the frame's width
constexpr std::size_t kLine = 12;  // characters a line of the title holds
constexpr std::size_t kLines = 4;  // lines shown; the rest of a long title is left off

Color darker(Color c, double f) {
  auto dim = [f](std::uint8_t v) { return static_cast<std::uint8_t>(v * f); };
  return {dim(c.r), dim(c.g), dim(c.b)};
}

// The title broken at spaces into short lines ("#" breaks a line in every shown text).
std::string wrapped(const std::string& title) {
  std::istringstream words(title);
  std::string out, line, word;
  std::size_t lines = 0;
  auto flush = [&] {
    if (line.empty() || lines == kLines) return;
    out += (out.empty() ? "" : "#") + line;
    ++lines;
    line.clear();
  };
  while (words >> word) {
    if (word.size() > kLine) word.resize(kLine);
    if (!line.empty() && line.size() + 1 + word.size() > kLine) flush();
    line += (line.empty() ? "" : " ") + word;
  }
  flush();
  return out;
}
}  // namespace

void drawSongCover(DrawList& dl, double x, double y, double xscale, double yscale, Color colour,
                   const std::string& title) {
  const double w = kHalf * xscale, h = kHalf * yscale;
  dl.rect(x - w, y - h, x + w, y + h, darker(colour, 0.35), 1, false);
  const double fw = kFrame * xscale, fh = kFrame * yscale;
  dl.rect(x - w + fw, y - h + fh, x + w - fw, y + h - fh, darker(colour, 0.6), 1, false);
  dl.rect(x - w, y - h, x + w, y + h, colour, 1, true);
  const DrawState saved = dl.state;
  setCentredText(dl);
  const std::string text = wrapped(title);
  draw_text_outline(dl, x, y, text.empty() ? "?" : text, 2, kBlack, 8, 0.45 * xscale, 0.45 * yscale,
                    0);
  dl.state = saved;
}

}  // namespace kes

#pragma once
// Outlined text: the text in the current colour over a ring of copies in the outline colour.
#include <string>

#include "platform/draw.hpp"

namespace kes {

// Draws with the current font, alignment, colour and alpha; leaves the colour as it was.
// "#" is a line break. The copies start at 45 degrees and go round counterclockwise.
void draw_text_outline(DrawList& dl, double x, double y, const std::string& text, double thickness,
                       Color outline, int copies, double xscale, double yscale, double angle);

// Sets the font, centred both ways, white: how nearly every text of the game is drawn.
void setCentredText(DrawList& dl, double alpha = 1);

}  // namespace kes

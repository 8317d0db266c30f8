/*
 * Checks that the lookups copy the rows picked by nivel and Albun into the fields of a Globals,
 * and that numbers without a row leave those fields alone.
 */
#include <gtest/gtest.h>

#include "state/catalogue.hpp"

namespace kes {
namespace {

TEST(Catalogue, LookupsCopyTheCurrentRows) {
  Globals g;
  EXPECT_EQ(g.name_song, "No Song");
  EXPECT_EQ(g.Albun_Name, "No Album");
  g.nivel = 6;
  g.Albun = 2;
  Albunes(g);
  Canciones(g);
  Colores(g);
  EXPECT_EQ(g.Albun_Name, "Download Gritharrow");
  EXPECT_EQ(g.name_song, "Idols");
  EXPECT_EQ(g.menu_song, 0);  // a track like any other
  EXPECT_EQ(g.colorxd, (Color{115, 208, 226}));
}

TEST(Catalogue, NumbersOutsideTheTablesChangeNothing) {
  Globals g;
  g.nivel = 3;
  Canciones(g);
  Colores(g);
  // 0 and 11 lie just outside rows 1 to 10, so the values copied for level 3 must survive.
  for (int bad : {0, 11, -1}) {
    g.nivel = bad;
    g.Albun = bad;
    Canciones(g);
    Colores(g);
    Albunes(g);
    EXPECT_EQ(g.name_song, "I Got Not Time");
    EXPECT_EQ(g.menu_song, 11);
    EXPECT_EQ(g.Albun_Name, "No Album");
  }
}

TEST(Catalogue, TracksCoverZeroToTwelveButFourFiveSix) {
  std::vector<int> tracks;
  for (int n = 1; n <= 10; ++n) tracks.push_back(levelRow(n)->track);
  // Tracks do not follow level order: level 3 has 11, level 6 has 0.
  std::sort(tracks.begin(), tracks.end());
  EXPECT_EQ(tracks, (std::vector<int>{0, 1, 2, 3, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(levelRow(10)->entries, 2751);
}

}  // namespace
}  // namespace kes

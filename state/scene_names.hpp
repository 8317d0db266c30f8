#pragma once
// The game's scene names, as scene changes, traces and scripts spell them.
namespace kes::scenes {

inline constexpr const char* kSplash = "rm_valores";  // the splash screen
inline constexpr const char* kAlbums = "rm_Albunes";  // the album screen
inline constexpr const char* kSongs = "rm_menu";      // the song screen
inline constexpr const char* kPlay = "Niveles";       // a level in play
inline constexpr const char* kRecorder = "Creador";   // the chart recorder

}  // namespace kes::scenes

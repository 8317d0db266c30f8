# The game's layers: each library folder and the library folders right below it, which it links.
# A folder may include its own headers and those of every layer below it, directly or through
# others; anything else runs upward. cmake/check_layers.cmake reads this table, and each
# folder's CMakeLists.txt links the same libraries.
set(KES_LAYERS
  "platform:"
  "platform/sdl:platform"
  "platform/web:platform/sdl"
  "charts:platform"
  "songs/formats:charts"
  "assets:charts"
  "assets/music/analysis:assets"
  "charts/maker:assets/music/analysis"
  "state:assets"
  "songs:songs/formats state"
  "screens/fader:state"
  "play:screens/fader"
  "screens:play"
  "charts/recorder:play"
  "game:screens charts/recorder songs charts/maker"
)
# Folders of programs, tests and tools: no library includes them.
set(KES_PROGRAM_FOLDERS app tools tests bench fuzz)

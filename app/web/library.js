// Emscripten library functions that SDL's audio calls from its own script, pulled into the
// build through kes_library_deps (app/web/main.cpp calls it once).
mergeInto(LibraryManager.library, {
  kes_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  kes_library_deps: function () {},
});

// The songs' decoder has no file system (it reads its blob through libsndfile's virtual I/O),
// and Emscripten's stand-in for open() then "succeeds" with descriptor 0. libsndfile looks for
// a Mac resource fork beside every file it cannot name by its header (an MP3 without an ID3
// tag), found one there and refused the song: here every open finds no such file.
mergeInto(LibraryManager.library, {
  __syscall_open: function (path, flags, varargs) {
    return -{{{ cDefine('ENOENT') }}};
  },
});

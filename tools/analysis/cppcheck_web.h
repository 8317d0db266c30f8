// Read first by cppcheck on the browser's own sources: it does not read Emscripten's headers,
// and a JavaScript body given to EM_JS is no C++. A function declared in its place is what the
// C++ around it sees.
#define EM_JS(ret, name, params, ...) ret name params;
#define EMSCRIPTEN_KEEPALIVE

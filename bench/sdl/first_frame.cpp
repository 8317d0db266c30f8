// The floor of a cold start: a program that opens the game's window (same size, same flags,
// same renderer choice) and presents one cleared frame, then says when on stderr, in the form
// the game uses under KES_STATS. bench/perf.sh sets the game's start against this one's.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect usable{0, 0, 1080, 1920};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  // The game's window: nine tenths of the usable height, 720 by 1600 in shape.
  int h = usable.h * 9 / 10 > 200 ? usable.h * 9 / 10 : 200;
  int w = h * 720 / 1600;
  if (usable.w > 0 && w > usable.w) {
    w = usable.w;
    h = w * 1600 / 720;
  }
  SDL_Window* window =
      SDL_CreateWindow("The Kestrune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  const char* soft = std::getenv("KES_SOFTWARE");
  SDL_Renderer* r = nullptr;
  const bool software = soft && *soft && std::string(soft) != "0";
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the game does
  if (!software) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    std::fprintf(stderr, "first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(r, 720, 1600);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  std::fprintf(stderr, "stats: first frame presented at %lld ns\n", static_cast<long long>(wall));
  // Stays open until the script ends it, as the game does.
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) {
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
      }
    SDL_Delay(10);
  }
}

#pragma once
#include <cstdint>
#include <string>

#include "platform/movie_writer.h"

struct DashboardState;
struct FileActionState;
struct World;

// `zelvane --record MOVIE --frames N [--fast]`: the window's picture,
// rendered with no display, into a movie.
struct MovieRequest {
    std::string path;    // the movie to write (see renderMovie); empty: open the window instead
    MovieContainer container = MovieContainer::Mp4;  // as the path's extension names it
    int64_t frames = 0;  // 1 to maxMovieFrames
    bool fast = false;   // fast mode from the first frame: a generation per frame
};

// Some 46 hours of movie at 60 frames per second.
constexpr int64_t maxMovieFrames = 10000000;

// Renders request.frames frames of `world` off screen (SDL's offscreen
// driver: no window, no display, no sound) into request.path, each the whole
// picture at its full size, each one frame of 1/120 s of the window: the same
// world gives the same frames every time. The movie is written under a
// temporary name beside the file and takes its name only when complete;
// whatever goes wrong (the folder cannot be written, no ffmpeg, no OpenGL,
// SIGINT or SIGTERM before the last frame) leaves no movie and no temporary
// file. Returns the exit status: 0, or 1 with the reason on standard error.
int renderMovie(const MovieRequest& request, World& world, DashboardState& dashboard, FileActionState& files);

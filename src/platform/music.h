#pragma once

#include <string>

struct _Mix_Music;

// The background music: one file looped for the whole run. Without an audio
// device or a readable file the program runs silent.
struct Music {
    bool deviceOpen = false;
    _Mix_Music* stream = nullptr;  // null: nothing plays
};

// Where to play the music from: the file `name` in the working folder when it
// is there, else the copy installed with the program in `dataDir` (relative to
// the program's own folder, or absolute), else `name` itself, so that the
// message about the missing music names the file a user can put in place.
std::string findMusic(const char* name, const char* dataDir);

// Opens the audio device, loads the file and starts it looping. Says on
// standard error why the program stays silent, if it does, and carries on.
Music startMusic(const char* path);

// Keeps the stream fed. The mixer refills its buffer on its own audio thread,
// so there is nothing to do once per frame.
inline void updateMusic(Music&) {}

// Stops the music and closes the audio device.
void stopMusic(Music& music);

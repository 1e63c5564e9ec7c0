#include "platform/music.h"

#include <dlfcn.h>

#include <cstdio>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

bool readable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// ALSA's own error lines ("ALSA lib confmisc.c:855:(parse_card) cannot find
// card '0'" and half a dozen more) go nowhere: without a sound card the one
// line below says what matters. SDL loads libasound itself at run time, so
// the handler is set in the same library, loaded here first and kept loaded
// (closing it could unload it, and SDL would load it afresh, noisy again).
// Without libasound there is nothing to silence.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsa);
}

}  // namespace

std::string findMusic(const char* name, const char* dataDir) {
    if (readable(name)) return name;
    std::string installed;
    if (dataDir[0] == '/') {
        installed = dataDir;
    } else if (char* base = SDL_GetBasePath()) {  // the program's folder, with a trailing '/'
        installed = std::string(base) + dataDir;
        SDL_free(base);
    } else {
        return name;
    }
    installed += '/';
    installed += name;
    return readable(installed) ? installed : name;
}

Music startMusic(const char* path) {
    Music music;
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Zelvane: no audio device (%s); running without music\n", SDL_GetError());
        return music;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        std::fprintf(stderr, "Zelvane: no audio device (%s); running without music\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return music;
    }
    music.deviceOpen = true;
    music.stream = Mix_LoadMUS(path);
    if (music.stream == nullptr) {
        std::fprintf(stderr, "Zelvane: cannot play \"%s\" (%s); running without music\n", path, Mix_GetError());
        return music;
    }
    Mix_PlayMusic(music.stream, -1);  // -1: loop until stopped
    return music;
}

void stopMusic(Music& music) {
    if (music.stream != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(music.stream);
        music.stream = nullptr;
    }
    if (music.deviceOpen) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        music.deviceOpen = false;
    }
}

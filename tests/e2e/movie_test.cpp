// Movies without a display: the writer that feeds frames to an encoder
// process (here stand-ins for ffmpeg on a PATH of the test's own), the movie
// names, and the scale of a window on a small display with the mouse read
// back in picture pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/recording.h"
#include "platform/input.h"
#include "platform/movie_writer.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own holding an executable "ffmpeg" with the given shell
// body, put first on the PATH while the test runs.
class FakeEncoder : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zelvane-movie-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "bin");
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        ::setenv("PATH", (folder / "bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(folder);
    }
    void encoder(const std::string& body) {
        const fs::path script = folder / "bin" / "ffmpeg";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    fs::path folder;
    std::string oldPath;
};

// Every frame reaches the encoder whole and in order, however many wait in
// the queue; finishing ends its input and waits for it.
TEST_F(FakeEncoder, EveryFrameInOrderThenTheEnd) {
    // The last argument is "file:" and the path: the stand-in copies its
    // input there, as ffmpeg would encode it.
    encoder("for last; do :; done; exec /bin/cat > \"${last#file:}\"");
    const fs::path out = folder / "-a movie: with odd characters.mp4";
    MovieWriter writer;
    ASSERT_EQ(writer.start(out.string(), 3, 2, MovieEncoding::Live), "");
    std::string expected;
    for (int frame = 0; frame < 50; ++frame) {
        uint8_t* pixels = writer.nextFrame();
        ASSERT_NE(pixels, nullptr);
        for (int i = 0; i < 3 * 2 * 4; ++i) pixels[i] = static_cast<uint8_t>(frame * 7 + i);
        expected.append(reinterpret_cast<const char*>(pixels), 3 * 2 * 4);
        writer.submitFrame();
    }
    EXPECT_EQ(writer.finish(), "");
    EXPECT_FALSE(writer.running());
    EXPECT_EQ(writer.framesWritten(), 50);
    EXPECT_EQ(readAll(out), expected);
}

// An encoder that ends early: frames stop being taken, and the movie is
// reported incomplete with the encoder's status.
TEST_F(FakeEncoder, AnEncoderThatFailsIsReported) {
    encoder("exit 3");
    MovieWriter writer;
    ASSERT_EQ(writer.start((folder / "out.mp4").string(), 64, 64, MovieEncoding::Offline), "");
    int taken = 0;
    while (taken < 1000) {
        uint8_t* pixels = writer.nextFrame();
        if (pixels == nullptr) break;
        writer.submitFrame();
        ++taken;
    }
    EXPECT_LT(taken, 1000) << "frames kept being taken by an encoder that had ended";
    EXPECT_EQ(writer.failure(), "ffmpeg stopped taking frames");
    EXPECT_EQ(writer.finish(), "ffmpeg failed with exit status 3");
}

TEST_F(FakeEncoder, NoEncoderOnThePath) {
    MovieWriter writer;
    const std::string reason = writer.start((folder / "out.mp4").string(), 8, 8, MovieEncoding::Live);
    EXPECT_EQ(reason, "ffmpeg was not found (install the Debian package ffmpeg)");
    EXPECT_TRUE(writer.notFound());
    EXPECT_FALSE(writer.running());
    EXPECT_FALSE(fs::exists(folder / "out.mp4"));
}

// A movie lies under a temporary name of ours until it is complete, then
// takes the first free name of its minute, as run files do.
TEST_F(FakeEncoder, MovieFilesAreReservedThenNamedLikeRuns) {
    std::tm minute{};
    minute.tm_year = 124;
    minute.tm_mon = 4;
    minute.tm_mday = 1;
    minute.tm_hour = 14;
    minute.tm_min = 7;
    EXPECT_EQ(movieFileName(minute, 1), "2024-05-01 14.07.mp4");
    EXPECT_EQ(movieFileName(minute, 2), "2024-05-01 14.07 2.mp4");

    MovieFile first;
    MovieFile second;
    ASSERT_EQ(reserveMovieFile(folder.string(), first), "");
    ASSERT_EQ(reserveMovieFile(folder.string(), second), "");
    EXPECT_NE(first.temporary, second.temporary);
    EXPECT_TRUE(fs::is_regular_file(first.path()));
    const std::string missing = reserveMovieFile((folder / "absent").string(), first);
    EXPECT_NE(missing.find("absent: cannot write: No such file or directory"), std::string::npos) << missing;
}

// A picture shown on a display too small for it shrinks by one factor to
// fit; a display large enough shows it 1:1.
TEST(WindowScale, FitsTheUsableArea) {
    const struct {
        int areaWidth, areaHeight;
        float scale;
    } cases[] = {
        {1920, 1200, 1.0f},   // tall enough
        {1200, 1200, 1.0f},   // exactly
        {1920, 1050, 0.875f}, // a 1080-line screen less its panel
        {1000, 1500, 1000.0f / 1200.0f},
        {0, 0, 1.0f},         // nothing known of the display
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(fittingScale(1200, 1200, c.areaWidth, c.areaHeight), c.scale)
            << c.areaWidth << " x " << c.areaHeight;
}

// On a window shown at 3/4 size, the mouse is read in picture pixels: a
// click at window pixel (300, 450) is at picture pixel (400, 600).
TEST(WindowScale, TheMouseInPicturePixelsAndAClickKeepsItsPlace) {
    FrameInput input;
    beginFrameInput(input, 0.01f);
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 300;
    event.button.y = 450;
    applyEvent(event, input, 0.75f);
    EXPECT_TRUE(input.mouseClicked);
    EXPECT_EQ(input.mouse.x, 400.0f);
    EXPECT_EQ(input.mouse.y, 600.0f);
    // The pointer moving on before the frame runs leaves the click where it was.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 3;
    motion.motion.y = 6;
    applyEvent(motion, input, 0.75f);
    EXPECT_EQ(input.mouse.x, 400.0f);
    EXPECT_EQ(input.mouse.y, 600.0f);
    beginFrameInput(input, 0.01f);
    applyEvent(motion, input, 0.75f);
    EXPECT_EQ(input.mouse.x, 4.0f);
    EXPECT_EQ(input.mouse.y, 8.0f);
}

}  // namespace

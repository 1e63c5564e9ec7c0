/*
 * Builds the progress text from counts and elapsed time, and keeps at most one such line on a
 * terminal. Drawing erases the row before it writes, and leaves the line marked as shown so that a
 * later erase knows there is something to remove. With a null terminal both do nothing.
 */
#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

namespace {

// "0:51", "12:03", "1:02:03".
std::string clockText(double seconds) {
    // Rounded up before the form is chosen, so 0.2 seconds reads "0:01" and 3599.5 reads
    // "1:00:00", not "60:00".
    const long long whole = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// "\r" and "erase to the end of the line".
const char eraseSequence[] = "\r\033[K";

}  // namespace

std::string progressText(long long done, long long total, double seconds) {
    char text[160];
    int length = std::snprintf(text, sizeof text, "%lld of %lld generations", done, total);
    // Without an ended generation or any elapsed time there is no rate to divide by, so the text
    // stops at the counts.
    if (done > 0 && seconds > 0.0) {
        const double rate = static_cast<double>(done) / seconds;
        const double left = static_cast<double>(total - done) / rate;
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ", %.*f per second, %s left",
                      rate < 100.0 ? 1 : 0, rate, clockText(left).c_str());
    }
    return text;
}

void drawProgress(ProgressLine& line, long long done, long long total) {
    if (line.terminal == nullptr) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - line.started).count();
    std::string text = progressText(done, total, seconds);
    winsize size{};
    // The last column is left free: at 80 columns, text of 80 or more characters is cut to 79. If
    // the width cannot be read, the text goes out uncut.
    if (ioctl(fileno(line.terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
        text.resize(size.ws_col - 1u);
    std::fprintf(line.terminal, "%s%s", eraseSequence, text.c_str());
    std::fflush(line.terminal);
    line.shown = true;
}

void eraseProgress(ProgressLine& line) {
    if (line.terminal == nullptr || !line.shown) return;
    std::fputs(eraseSequence, line.terminal);
    std::fflush(line.terminal);
    line.shown = false;
}

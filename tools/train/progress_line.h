#pragma once
#include <chrono>
#include <cstdio>
#include <string>

// The trainer's progress on a terminal: one line, drawn in place with a
// carriage return and an erase, and erased again before any other text goes
// to the terminal, so that a finished run leaves only its own lines there.

// "370 of 1000 generations, 12.3 per second, 0:51 left" after `seconds`;
// only the counts while nothing has ended yet.
std::string progressText(long long done, long long total, double seconds);

struct ProgressLine {
    std::FILE* terminal = nullptr;  // null: no progress line at all
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool shown = false;  // the line is on the terminal now
};

// Draws the line anew, cut to the terminal's width so that it never wraps
// (a wrapped line could not be erased from its last row).
void drawProgress(ProgressLine& line, long long done, long long total);
// Takes the line off the terminal; the cursor stays at the start of its row.
void eraseProgress(ProgressLine& line);

#pragma once
// What a program prints for --help, and whether its option lines name an
// option: shared by the tests of both programs' command lines.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Standard output of `program --help` (run directly, no shell), and its status.
inline std::string helpOf(const std::string& program, int& status) {
    int pipeEnds[2];
    status = -1;
    if (pipe(pipeEnds) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int waited = 0;
    if (child > 0 && waitpid(child, &waited, 0) == child && WIFEXITED(waited)) status = WEXITSTATUS(waited);
    return text;
}

// The help's line that lists an option under all of `names`: it begins with
// two spaces and the first name, and names the others before its
// explanation ("  --keep-speed (--hold-key)   keep the ..."). Empty if none.
inline std::string optionLine(const std::string& help, const std::vector<std::string>& names) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 2 + names.front().size() + 1, "  " + names.front() + " ") != 0) continue;
        const std::string heading = line.substr(0, line.find("   ", 2));
        // Each name as a word of its own: "-h" in "(-h)", not in "--help".
        const auto named = [&heading](const std::string& name) {
            for (std::size_t at = heading.find(name); at != std::string::npos; at = heading.find(name, at + 1)) {
                const char before = heading[at - 1];
                const char after = at + name.size() < heading.size() ? heading[at + name.size()] : ' ';
                if ((before == ' ' || before == '(') && (after == ' ' || after == ')' || after == ',')) return true;
            }
            return false;
        };
        if (std::all_of(names.begin(), names.end(), named)) return line;
    }
    return "";
}

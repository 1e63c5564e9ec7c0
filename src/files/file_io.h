#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Reading and writing the small files a user keeps beside the program (weight
// files, saved runs), hardened against whatever a folder may hold in their
// place: pipes, devices, links, files larger than memory, names at the length
// limit, and writes killed halfway.

// The text of a file, or why there is none.
struct FileText {
    std::string text;   // the whole file when error is empty, else nothing
    std::string error;  // in words, starting with the path; empty when the text is usable

    bool ok() const { return error.empty(); }
};

// The outcome of a write. An empty `error` means it worked; otherwise it says
// in words what went wrong, starting with the path.
struct FileWrite {
    std::string error;

    bool ok() const { return error.empty(); }
};

// Reads a regular file of at most `limitBytes` bytes (symbolic links are
// followed). Refuses, without reading and without ever blocking: a missing
// path, a directory, a fifo, a device or a socket, and a file larger than the
// limit, with a message that gives its size and the limit. A file that grows
// past the limit while being read is refused too, so nothing allocates more
// than the limit. Never throws.
FileText readSmallFile(const std::string& path, std::size_t limitBytes);

// The first `bytes` bytes of a regular file (all of a smaller one), with the
// refusals of readSmallFile but none for its size. Never throws.
FileText readFileStart(const std::string& path, std::size_t bytes);

// Writes `text` to `path`, as shell redirection would but without ever
// leaving a half-written file where a complete one was. Never throws, and
// never creates folders.
//  - A new or existing regular file is replaced atomically: the text goes to
//    a short temporary file of our own in the same folder (see
//    isTemporaryFileName), reaches the disk, and is then renamed over the
//    target. A replaced file keeps its permission bits and, where the system
//    allows, its owner and group. A file we may not write is refused, as the
//    shell would refuse it, even though the folder would allow the rename.
//  - A symbolic link is followed to its final target, which is replaced as
//    above (or created, for a dangling link); the link itself stays.
//  - A file with more than one hard link is replaced like any other: the
//    given name gets the new text in one step, and the other names keep the
//    old file. Writing through every name in place would lose the guarantee
//    of never leaving half a file.
//  - An existing character device or fifo is opened and written directly.
//    A fifo with no reader is refused at once rather than waited on (see
//    openOutputFile). A closed pipe gives an error, not a SIGPIPE.
//  - Directories, block devices and sockets are refused.
FileWrite writeFileAtomically(const std::string& path, std::string_view text);

// Whether writeFileAtomically could write `path` now, found without
// writing it: empty when it could, else why not, starting with the path (a
// missing folder, a folder that takes no new file, a directory at the path,
// a file we may not write). It tries a temporary file of its own in the
// folder and removes it again, so nothing it made stays. Never throws.
std::string outputPlaceProblem(const std::string& path);

// Where an output named `path` lands, decided as writeFileAtomically decides
// it, for a writer that makes its file under a temporary name of its own
// first (a movie): the final target of the symbolic links that `path`
// names (which need not exist; the links stay), and whether it is a file
// to create or replace by a rename in its folder, or a character device or
// fifo to write into. Directories, block devices and sockets are refused.
struct OutputTarget {
    std::string path;   // the final target
    bool stream = false;  // a character device or a fifo: written into, never replaced
    std::string error;  // why there is none, in words ("a directory"); empty when there is one

    bool ok() const { return error.empty(); }
};
OutputTarget outputTarget(const std::string& path);

// Copies everything that can be read from the descriptor `from` to the
// descriptor `to` (as writeToDescriptor writes). Returns 0, or the errno of
// the failure.
int copyDescriptor(int from, int to);

// Opens `path` for writing a stream to it, as the shell's ">" would: a
// regular file is created or emptied, a device or a fifo opened as it is. A
// fifo with no reader is refused at once rather than waited on. Returns the
// descriptor (the caller closes it), or -1 with `why` saying why in words
// ("a fifo with no reader", "Permission denied"). Never throws.
int openOutputFile(const std::string& path, std::string& why);

// Writes all of `text` to the open descriptor `fd`, retrying after signals
// and short writes. A pipe whose reader has gone gives EPIPE instead of
// raising SIGPIPE. With `stallMilliseconds` of 0 or more and a descriptor
// set to O_NONBLOCK, a reader that takes nothing for that long gives
// ETIMEDOUT rather than a wait for ever (the time starts again with every
// byte taken). Returns 0, or the errno of the failure.
int writeToDescriptor(int fd, std::string_view text, int stallMilliseconds = -1);

// The name of the temporary file for attempt `attempt` of this process:
// ".zelvane-" + process id + "-" + attempt + ".tmp", at most 40 bytes.
std::string temporaryFileName(int attempt);

// Whether `name` (a folder entry's name, without its folder) is one of our
// temporary files, including one left behind by a killed writer.
bool isTemporaryFileName(std::string_view name);

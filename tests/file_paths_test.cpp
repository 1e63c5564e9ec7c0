// The file reader and writer against what a folder may hold in place of a
// plain file: fifos, devices, sockets, links, files larger than memory, names
// at the length limit, and leftovers of killed writes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actions/file_actions.h"
#include "base/rng.h"
#include "files/file_io.h"
#include "files/weight_file.h"
#include "network/network.h"
#include "file_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A file of `size` bytes that takes no room on the disk: all a hole.
void sparseFile(const std::string& path, std::uintmax_t size) {
    // The file is created or emptied first, since resize_file needs one that exists. Growing it
    // from 0 bytes then adds a hole, which reads as zeros.
    writeFile(path, "");
    fs::resize_file(path, size);
}

// Looks at the path itself and does not follow a link, so a test can tell whether a link is still
// a link after a write.
struct stat statOf(const std::string& path) {
    // Zeroed, so that after a failed lstat the mode is 0 and matches no file type.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// The mask drops the file type and keeps the permission bits. For a link these would be the link's
// own, so the tests ask about its target by name.
mode_t permissionsOf(const std::string& path) { return statOf(path).st_mode & 07777; }

// rfind from position 0 can match only at the start, so a long text is not searched to its end.
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Typed before the shift so that products do not overflow an int: 30 * gib is 32212254720.
constexpr std::uintmax_t gib = std::uintmax_t{1} << 30;

// Gives each test its own folder and makes the odd kinds of file in it. The suites below are
// aliases of this class and so share its check for leftovers.
class Scratch : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so it needs writable text that ends in them. The
        // slash is added only afterwards.
        std::string pattern = (fs::temp_directory_path() / "zelvane-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern + "/";
    }
    // The walk enters subfolders too, so a temporary file left beside a distant link target is
    // found. A test that makes such names itself must delete them before it ends.
    void TearDown() override {
        // Nothing of ours is ever left behind, whatever happened.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch_))
            EXPECT_FALSE(isTemporaryFileName(entry.path().filename().string())) << entry.path();
        fs::remove_all(scratch_);
    }

    std::string at(const std::string& name) const { return scratch_ + name; }

    std::string fifo(const std::string& name) const {
        const std::string path = at(name);
        // EXPECT rather than ASSERT, which returns without a value and so works only in functions
        // that return void.
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }

    // bind makes the socket file, and it stays in the folder after the descriptor is closed.
    std::string socket(const std::string& name) const {
        const std::string path = at(name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        // copy writes no ending NUL. The zeroed address supplies it in the last byte, which is
        // kept free.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // The leading :: is needed, as the member function of the same name hides the library
        // call.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        ::close(fd);
        return path;
    }

    // The target is stored as text and need not exist, so dangling links and loops can be made in
    // any order. A relative target counts from the link's own folder.
    std::string link(const std::string& name, const std::string& target) const {
        const std::string path = at(name);
        fs::create_symlink(target, path);
        return path;
    }

    std::string scratch_;  // ends in '/'
};

// Runs `check` as an ordinary user would: in a child that gives up root, or
// right here when not root. Root may write any file, so a refusal for want
// of permission shows only without it.
bool asOrdinaryUser(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    // The child has its own copy of memory but the same disk. The parent would not count an EXPECT
    // that fails in it, so check gives a bool, which comes back as the exit status. Leaving by
    // _exit skips destructors and exit handlers, so the child does not run the test program's
    // clean-up.
    const pid_t child = ::fork();
    if (child == 0) {
        // The groups go before the user id: once setuid has given up root, changing them would be
        // refused. If a step fails, check does not run and the child reports failure.
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status to read, so it counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// ---------------------------------------------------------------- reading

using SmallFileReader = Scratch;

TEST_F(SmallFileReader, RefusesAllButSmallRegularFilesWithoutBlocking) {
    struct Case {
        std::string path;
        std::string reason;  // expected within the message
    };
    fs::create_directory(at("folder"));
    // One byte over the limit of 100 used below, the smallest size that must be refused.
    sparseFile(at("over"), 101);
    sparseFile(at("huge"), 30 * gib);
    // The entries are made from top to bottom, and all of them before the first read. Both halves
    // of the link loop therefore exist by the time either is opened.
    const std::vector<Case> cases = {
        {at("absent"), "no such file"},
        {link("dangling", at("absent")), "no such file"},
        {at("folder"), "a directory, not a regular file"},
        {fifo("fifo"), "a fifo, not a regular file"},  // no writer: an open that waited would hang here
        {link("to-fifo", at("fifo")), "a fifo, not a regular file"},
        {"/dev/null", "a character device, not a regular file"},
        {socket("socket"), "a socket, not a regular file"},
        {link("loop-a", at("loop-b")), "Too many levels of symbolic links"},
        {link("loop-b", at("loop-a")), "Too many levels of symbolic links"},
        {at("over"), "too large: 101 bytes, more than the 100 bytes allowed"},
        {at("huge"), "too large: 32212254720 bytes, more than the 100 bytes allowed"},
    };
    for (const Case& c : cases) {
        const FileText file = readSmallFile(c.path, 100);
        // The message starts with the path as it was given, even where a link leads elsewhere.
        EXPECT_TRUE(startsWith(file.error, c.path + ": ")) << c.path << " gave: " << file.error;
        EXPECT_NE(file.error.find(c.reason), std::string::npos) << c.path << " gave: " << file.error;
        EXPECT_TRUE(file.text.empty()) << c.path;
    }
}

// Exactly 100 bytes still pass, where 101 are refused above. An empty file is a success with empty
// text, so ok() and not the text tells it from a failure.
TEST_F(SmallFileReader, ReadsWholeFilesUpToTheLimit) {
    const std::string full(100, 'x');
    writeFile(at("empty"), "");
    writeFile(at("one"), "1");
    writeFile(at("full"), full);
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {{at("empty"), ""}, {at("one"), "1"}, {at("full"), full}, {link("link", at("full")), full}};
    for (const auto& c : cases) {
        const FileText file = readSmallFile(c.path, 100);
        EXPECT_TRUE(file.ok()) << file.error;
        EXPECT_EQ(file.text, c.expected) << c.path;
    }
}

TEST(SmallFileReaderSizeHint, ReadsFilesLongerThanTheirStatedSizeAndStillStopsAtTheLimit) {
    // The kernel states a size of 0 for this file and then gives its text.
    const std::string status = "/proc/self/status";
    // With a true size stated, the reads below would not show that the reader goes on past it, so
    // the test stops here.
    ASSERT_EQ(statOf(status).st_size, 0);
    const FileText whole = readSmallFile(status, 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_TRUE(startsWith(whole.text, "Name:")) << whole.text;
    // The stated size of 0 is within the limit of 10, so the refusal can come only from counting
    // during the read. Hence "grew past" here and not "too large".
    const FileText cut = readSmallFile(status, 10);
    EXPECT_NE(cut.error.find("grew past the 10 bytes allowed"), std::string::npos) << cut.error;
    EXPECT_TRUE(cut.text.empty());
}

using WeightFileBound = Scratch;

TEST_F(WeightFileBound, HugeAndZeroFilledFilesAreRefusedAndChangeNoAnimal) {
    struct Case {
        const char* name;
        std::uintmax_t size;  // of a sparse file: zero bytes throughout
        std::string reason;
    };
    // Worked into the expected messages, so they follow the constant when it changes.
    const std::string limit = std::to_string(weightFileLimit);
    const std::vector<Case> cases = {
        {"30g.json", 30 * gib, "too large: 32212254720 bytes, more than the " + limit + " bytes allowed"},
        {"over.json", weightFileLimit + 1,
         "too large: " + std::to_string(weightFileLimit + 1) + " bytes, more than the " + limit},
        // At the limit the file is read, and its zeros are named.
        {"limit.json", weightFileLimit, "not JSON: only NUL bytes (" + limit + " of them)"},
        {"zeros.json", 4096, "not JSON: only NUL bytes (4096 of them)"},
    };
    Rng rng(21);
    std::vector<Animal> animals(2);
    for (Animal& animal : animals) animal.network = randomNetwork(rng, classicLayers());
    // Taken once before the first import, so every case is held against the same start.
    const std::vector<float> before = networkWeights(animals[1].network);
    for (const Case& c : cases) {
        sparseFile(at(c.name), c.size);
        const WeightFileResult result = importWeights(at(c.name), animals);
        EXPECT_TRUE(startsWith(result.error, at(c.name) + ": ")) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << " gave: " << result.error;
        EXPECT_EQ(networkWeights(animals[1].network), before) << c.name;
        fs::remove(at(c.name));
    }
}

// ---------------------------------------------------------------- writing

using AtomicWriter = Scratch;

// Each case runs prepare, the write and check in that order. Earlier targets stay in the folder,
// so a new case needs names that do not clash with them.
TEST_F(AtomicWriter, WritesEveryKindOfTargetAsRedirectionWould) {
    const std::string text = "[1.0,2.0]";
    const std::string longName(255, 'n');  // the longest name a folder takes
    struct Case {
        const char* what;
        std::function<std::string()> prepare;              // makes the target; gives the path to write
        std::function<void(const std::string&)> check;     // what must hold after the write
    };
    // The fifo cases share it by reference: prepare sets it, check reads and closes it, and the
    // next case may then use it again.
    int readEnd = -1;  // the fifo's reader, opened before the write
    const std::vector<Case> cases = {
        {"a new file",
         [&] { return at("new.json"); },
         [&](const std::string& path) { EXPECT_EQ(readFile(path), text); }},
        {"a 0600 file keeps its permission bits",
         [&] {
             writeFile(at("private.json"), "old");
             fs::permissions(at("private.json"), fs::perms(0600));
             return at("private.json");
         },
         [&](const std::string& path) {
             EXPECT_EQ(readFile(path), text);
             // A replaced file is a new one on the disk, so it has the old bits only if the writer
             // carries them over.
             EXPECT_EQ(permissionsOf(path), 0600u);
         }},
        {"a 0754 file keeps its permission bits",
         [&] {
             writeFile(at("shared.json"), "old");
             // Execute bits are not normally given to a new file, so they show that the bits come
             // from the old one.
             fs::permissions(at("shared.json"), fs::perms(0754));
             return at("shared.json");
         },
         [&](const std::string& path) { EXPECT_EQ(permissionsOf(path), 0754u); }},
        {"a link to a file: the target is replaced, the link stays",
         [&] {
             writeFile(at("target.json"), "old");
             fs::permissions(at("target.json"), fs::perms(0640));
             return link("link.json", at("target.json"));
         },
         [&](const std::string& path) {
             // statOf does not follow links, so this fails if the write put a plain file in the
             // link's place.
             EXPECT_TRUE(S_ISLNK(statOf(path).st_mode));
             EXPECT_EQ(fs::read_symlink(path), at("target.json"));
             EXPECT_EQ(readFile(at("target.json")), text);
             EXPECT_EQ(permissionsOf(at("target.json")), 0640u);
         }},
        {"relative links in a chain, each relative to its own folder",
         [&] {
             // chain.json leads to saves/middle.json, and that to real/deep.json counted from
             // saves/, which ends at saves/real/deep.json. Counted from the scratch folder it
             // would be real/deep.json, whose folder does not exist.
             fs::create_directories(at("saves/real"));
             writeFile(at("saves/real/deep.json"), "old");
             fs::create_symlink("real/deep.json", at("saves/middle.json"));
             return link("chain.json", "saves/middle.json");
         },
         [&](const std::string& path) {
             EXPECT_TRUE(S_ISLNK(statOf(path).st_mode));
             EXPECT_TRUE(S_ISLNK(statOf(at("saves/middle.json")).st_mode));
             EXPECT_EQ(readFile(at("saves/real/deep.json")), text);
         }},
        {"a dangling link: its target is created",
         [&] { return link("dangling.json", at("made.json")); },
         [&](const std::string& path) {
             EXPECT_TRUE(S_ISLNK(statOf(path).st_mode));
             EXPECT_EQ(readFile(at("made.json")), text);
         }},
        {"a hard-linked file: this name is replaced, the other keeps the old file",
         [&] {
             writeFile(at("first.json"), "old");
             // Both names now share one file with a link count of 2. Giving the first name a new
             // file leaves the old one to the second, and the count falls to 1. Writing in place
             // would change the text under both.
             fs::create_hard_link(at("first.json"), at("second.json"));
             return at("first.json");
         },
         [&](const std::string& path) {
             EXPECT_EQ(readFile(path), text);
             EXPECT_EQ(readFile(at("second.json")), "old");
             EXPECT_EQ(statOf(at("second.json")).st_nlink, 1u);
         }},
        {"a new file of the longest name",
         [&] { return at(longName); },
         [&](const std::string& path) { EXPECT_EQ(readFile(path), text); }},
        {"an existing file of the longest name",
         [&] {
             // A folder of its own, since the case before has already made this name in the
             // scratch folder. At 255 letters nothing can be added to the name, so a temporary
             // name cannot be the target's with a suffix.
             fs::create_directory(at("long"));
             writeFile(at("long/" + longName), "old");
             return at("long/" + longName);
         },
         [&](const std::string& path) { EXPECT_EQ(readFile(path), text); }},
        {"a character device is written, not replaced",
         [&] { return std::string("/dev/null"); },
         [&](const std::string& path) {
             // A rename over the path would leave a regular file here. The device number shows
             // that it is still the null device.
             const struct stat info = statOf(path);
             EXPECT_TRUE(S_ISCHR(info.st_mode));
             EXPECT_EQ(info.st_rdev, makedev(1, 3));
         }},
        {"a fifo with a reader: the reader gets the text, the fifo stays",
         [&] {
             const std::string path = fifo("pipe.json");
             // O_NONBLOCK lets the reader open before there is a writer. It has to be there first,
             // since a fifo without a reader is refused.
             readEnd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
             EXPECT_GE(readEnd, 0);
             return path;
         },
         [&](const std::string& path) {
             EXPECT_TRUE(S_ISFIFO(statOf(path).st_mode));
             // The writer has closed: all of it is there, then the end.
             std::string got(4096, '\0');
             const ssize_t size = ::read(readEnd, got.data(), got.size());
             // 0 means that no writer is left. One still open would give -1 instead, as this end
             // does not wait.
             EXPECT_EQ(::read(readEnd, &got[0], 1), 0);
             ::close(readEnd);
             // A failed read gives -1, which as a size_t would ask for a huge string.
             got.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
             EXPECT_EQ(got, text);
         }},
        {"a link to a fifo with a reader",
         [&] {
             const std::string path = fifo("pipe2.json");
             readEnd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
             return link("to-pipe.json", path);
         },
         [&](const std::string& path) {
             EXPECT_TRUE(S_ISLNK(statOf(path).st_mode));
             std::string got(4096, '\0');
             const ssize_t size = ::read(readEnd, got.data(), got.size());
             ::close(readEnd);
             EXPECT_EQ(size, static_cast<ssize_t>(text.size()));
         }},
    };
    for (const Case& c : cases) {
        // Names the case in failures inside the lambdas, which do not name it themselves.
        SCOPED_TRACE(c.what);
        const std::string path = c.prepare();
        const FileWrite written = writeFileAtomically(path, text);
        // Stops at the first failed write, since check would go on to look for text that never
        // arrived.
        ASSERT_TRUE(written.ok()) << written.error;
        c.check(path);
    }
}

TEST_F(AtomicWriter, RefusesWhatItCannotWriteAndLeavesItAsItWas) {
    struct Case {
        std::string path;
        std::string reason;
        mode_t kind;  // the file type the path must still have after the refusal (0: must not exist)
    };
    fs::create_directory(at("folder"));
    // A name of 256 letters is one over the longest a folder takes. The slash after "folder/" must
    // not change the answer.
    const std::vector<Case> cases = {
        {fifo("lonely.fifo"), "a fifo with no reader", S_IFIFO},  // refused at once, not waited on
        {link("to-lonely", at("lonely.fifo")), "a fifo with no reader", S_IFLNK},
        {at("folder"), "a directory", S_IFDIR},
        {at("folder/"), "a directory", S_IFDIR},
        {socket("socket"), "a socket", S_IFSOCK},
        {at(std::string(256, 'n')), "File name too long", 0},
        {at("absent/net.json"), "No such file or directory", 0},
        {link("loop-a", at("loop-b")), "Too many levels of symbolic links", S_IFLNK},
        {link("loop-b", at("loop-a")), "Too many levels of symbolic links", S_IFLNK},
    };
    for (const Case& c : cases) {
        const FileWrite written = writeFileAtomically(c.path, "[1.0]");
        EXPECT_TRUE(startsWith(written.error, c.path + ": cannot write: ")) << c.path << " gave: " << written.error;
        EXPECT_NE(written.error.find(c.reason), std::string::npos) << c.path << " gave: " << written.error;
        struct stat info {};
        // Kind 0 stands for no file at all, so here lstat itself has to fail: a refused write may
        // not create its target.
        if (c.kind == 0)
            EXPECT_NE(::lstat(c.path.c_str(), &info), 0) << c.path;
        else
            EXPECT_EQ(statOf(c.path).st_mode & S_IFMT, c.kind) << c.path;
    }
}

// A rename asks for rights on the folder only and would replace a read-only file without
// complaint. The writer has to look at the file's own bits.
TEST_F(AtomicWriter, ReadOnlyFileIsRefusedAlthoughTheFolderAllowsTheRename) {
    // mkdtemp makes the folder for its owner alone. Opened to all, it lets the child's user in,
    // and the bits of the file are then the only reason to refuse.
    fs::permissions(scratch_, fs::perms(0777));
    const std::string path = at("kept.json");
    writeFile(path, "old");
    fs::permissions(path, fs::perms(0444));
    EXPECT_TRUE(asOrdinaryUser([&] {
        const FileWrite written = writeFileAtomically(path, "new");
        // The whole message is compared, so a refusal that comes from another step fails the test.
        return written.error == path + ": cannot write: Permission denied" && readFile(path) == "old";
    }));
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(permissionsOf(path), 0444u);
}

TEST(DescriptorWriter, ClosedPipeGivesAnErrorNotASignal) {
    int ends[2];
    // ends[0] reads and ends[1] writes. With the reader closed, a write fails with EPIPE and
    // raises SIGPIPE.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // Unless held, the SIGPIPE of this write would end the test program.
    EXPECT_EQ(writeToDescriptor(ends[1], "[1.0]"), EPIPE);
    ::close(ends[1]);
    sigset_t pending, blocked;
    // A SIGPIPE held back but left pending would strike once it is unblocked, so the writer must
    // also have taken it away.
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    // With a null set the first argument is ignored, and the call only reports the current mask.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);  // the mask is as it was
}

TEST(DescriptorWriter, AReaderThatTakesNothingEndsTheWriteAtItsDeadline) {
    int ends[2];
    // O_NONBLOCK applies to both ends: a full pipe cannot hold the writer inside one write call,
    // nor an empty one the reader.
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    // More than the pipe holds, to a reader that never reads: the write
    // gives up 50 ms after the last byte taken, not never.
    const std::string text(1 << 20, 'x');
    EXPECT_EQ(writeToDescriptor(ends[1], text, 50), ETIMEDOUT);
    // What fits goes through as ever.
    char drained[1 << 16];
    // Takes out what the first write left; otherwise the next one would find the pipe still full.
    // The loop ends on -1, as the write end is still open.
    while (::read(ends[0], drained, sizeof drained) > 0) {
    }
    EXPECT_EQ(writeToDescriptor(ends[1], "[1.0]", 50), 0);
    ::close(ends[0]);
    ::close(ends[1]);
}

// Where a writer of its own temporary file (a movie) puts its result: as
// writeFileAtomically would, a link followed, a device or fifo written into.
TEST_F(AtomicWriter, OutputTargetsAreDecidedAsTheWriterDecidesThem) {
    writeFile(at("file.mp4"), "old");
    fs::create_directory(at("folder"));
    struct Case {
        std::string path;
        std::string target;  // expected; empty when refused
        // True for a device or fifo, which is written into; false for a path where a finished file
        // may be put.
        bool stream;
        std::string error;
    };
    const std::vector<Case> cases = {
        {at("new.mp4"), at("new.mp4"), false, ""},
        {at("file.mp4"), at("file.mp4"), false, ""},
        {link("link.mp4", at("file.mp4")), at("file.mp4"), false, ""},
        {link("dangling.mp4", at("made.mp4")), at("made.mp4"), false, ""},
        {fifo("pipe.mp4"), at("pipe.mp4"), true, ""},
        {link("to-pipe.mp4", at("pipe.mp4")), at("pipe.mp4"), true, ""},
        {"/dev/null", "/dev/null", true, ""},  // only looked at: nothing is written here
        {at("folder"), "", false, "a directory"},
        {socket("socket"), "", false, "a socket"},
        {link("loop-a", at("loop-b")), "", false, "Too many levels of symbolic links"},
    };
    // The table makes only loop-a. Without this other half it would be a dangling link, which is
    // accepted with the missing file as its target.
    link("loop-b", at("loop-a"));
    for (const Case& c : cases) {
        const OutputTarget target = outputTarget(c.path);
        // Compared whole: these errors carry neither the path nor a prefix, unlike those of
        // writeFileAtomically.
        EXPECT_EQ(target.error, c.error) << c.path;
        if (c.error.empty()) {
            EXPECT_EQ(target.path, c.target) << c.path;
            EXPECT_EQ(target.stream, c.stream) << c.path;
        }
    }
    EXPECT_EQ(readFile(at("file.mp4")), "old");
    EXPECT_TRUE(S_ISCHR(statOf("/dev/null").st_mode));
}

// ---------------------------------------------------------------- temporary files

TEST(TemporaryFiles, OurNamesAreShortAndRecognised) {
    for (int attempt : {0, 1, 99}) {
        const std::string name = temporaryFileName(attempt);
        // The name depends on the attempt and not on the target, so it fits in a folder however
        // long the target's name is.
        EXPECT_LE(name.size(), 40u) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_TRUE(isTemporaryFileName(name)) << name;
    }
    // The form is ".zelvane-", digits, "-", digits, ".tmp", with nothing before or after. The
    // false names break it, for instance by a further suffix, a missing dot, or a number that is
    // empty or holds a letter.
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".zelvane-4242-0.tmp", true},   {".zelvane-1-17.tmp", true},     {".zelvane-4242-0.tmp.json", false},
        {"zelvane-4242-0.tmp", false},   {".zelvane--0.tmp", false},      {".zelvane-4242-.tmp", false},
        {".zelvane-4242.tmp", false},    {".zelvane-42a-0.tmp", false},   {".zelvane-.tmp", false},
        {".net.json.4242-0.tmp", false}, {"2024-05-01 14.07 .json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isTemporaryFileName(c.name), c.ours) << c.name;
}

using SaveListing = Scratch;

TEST_F(SaveListing, LeftoversOfKilledExportsAreNeverListed) {
    const std::string saves = at("saves/");
    fs::create_directory(saves);
    // As a killed export leaves them: one of this process, one of another.
    writeFile(saves + temporaryFileName(3), "[1.0,");
    writeFile(saves + ".zelvane-99999-0.tmp", "");
    writeFile(saves + "a.json", "[]");
    // A leading dot alone does not hide a file from the listing; the full form of a temporary name
    // does.
    writeFile(saves + ".hidden.json", "[]");
    std::vector<std::string> files = listSaveFiles(saves).files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{saves + ".hidden.json", saves + "a.json"}));
    // Nobody removes them either: an export in progress may own one.
    EXPECT_TRUE(fs::exists(saves + ".zelvane-99999-0.tmp"));
    // TearDown would count these two as leftovers and fail the test, so they go now.
    fs::remove(saves + temporaryFileName(3));
    fs::remove(saves + ".zelvane-99999-0.tmp");
}

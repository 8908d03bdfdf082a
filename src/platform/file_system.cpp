// Native file access for the engine.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/text_codec.h"

namespace tessaroy {

namespace {

// Follows symbolic links, so a dangling link counts as missing. Folders count as existing too,
// which the component walk in NativePath relies on.
bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring ASCII case, or name itself.
std::string MatchComponent(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    // An unreadable folder gives the name back as asked, so the caller can still build a path from
    // it.
    if (!d) return name;
    std::string found = name;
    while (struct dirent* e = ::readdir(d)) {
        // Where several entries differ only in case, the first one readdir delivers wins; the
        // exact spelling gets no preference here because NativePath asks only after it was not
        // found.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string NativePath(std::string_view enginePath) {
    std::string p = Cp932ToUtf8(enginePath);
    // The slashes are swapped only after the conversion: in CP932 the byte 0x5C can also be the
    // second half of a character (0x95 0x5C is one kanji), and replacing it earlier would destroy
    // that character.
    for (char& c : p)
        if (c == '\\') c = '/';
    // A path that exists as written costs one stat and no folder scans.
    if (p.empty() || Exists(p)) return p;

    // Walk the components, fixing case where the exact name is missing.
    std::string out;
    size_t pos = 0;
    if (p[0] == '/') {
        out = "/";
        pos = 1;
    }
    // Each round resolves one component against the folders already corrected in out. With
    // "data/bg" on disk, "Data/BG/New.png" grows as "data", "data/bg", "data/bg/New.png": a last
    // name that matches nothing keeps its spelling, so paths for new files work too.
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        if (slash == std::string::npos) slash = p.size();
        std::string comp = p.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled slashes and a trailing one yield empty components.
        if (comp.empty()) continue;
        std::string candidate = out.empty() || out.back() == '/' ? out + comp : out + "/" + comp;
        if (!Exists(candidate) && comp != "." && comp != "..") {
            std::string dir = out.empty() ? "." : out;
            std::string m = MatchComponent(dir, comp);
            candidate = out.empty() || out.back() == '/' ? out + m : out + "/" + m;
        }
        out = candidate;
    }
    // The walk drops a trailing slash, so it is put back, except where out is the root and already
    // ends in one.
    if (!p.empty() && p.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& nativePath) {
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Sized once from the file's length and read straight into place; a file that grows or
    // shrinks meanwhile is still read to its end.
    struct stat st;
    std::vector<uint8_t> data;
    // Anything without a useful length, such as a pipe or a file reporting size 0, starts empty
    // and is read entirely through the small buffer below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.resize(static_cast<size_t>(st.st_size));
    size_t used = 0;
    bool bad = false;
    for (;;) {
        // Invariant: used counts the bytes really read, and data may be longer only until the
        // first sized reads fill it. For a 10000-byte file that gains 5000 meanwhile, the small
        // reads can add 4096, then 904, then get 0 and stop.
        if (used == data.size()) {
            // At the expected end: a small read shows whether more follows.
            uint8_t more[4096];
            const ssize_t n = ::read(fd, more, sizeof more);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                bad = n < 0;
                break;
            }
            data.insert(data.end(), more, more + n);
            used += static_cast<size_t>(n);
            continue;
        }
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bad = n < 0;
            // The file ended early; this cuts off the zero bytes left from the sizing.
            data.resize(used);
            break;
        }
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (bad) return std::nullopt;
    return data;
}

bool WriteFileAtomic(const std::string& nativePath, const void* data, size_t size) {
    // A write cut short by a crash left its temporary file behind; it goes before the next
    // write of the same file, so leftovers never pile up.
    const std::filesystem::path target(nativePath);
    const std::string leftover = target.filename().string() + ".tmp-";
    std::error_code ec;
    for (std::filesystem::directory_iterator
             it(target.has_parent_path() ? target.parent_path() : ".", ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The 6 is the length of mkstemp's suffix: for "save.dat" the prefix has 13 characters, so
        // only names of exactly 19 are removed.
        if (name.size() == leftover.size() + 6 && name.compare(0, leftover.size(), leftover) == 0)
            std::filesystem::remove(it->path(), ec);
    }
    // mkstemp fills in the X's in place, so tmp afterwards holds the real name for the rename or
    // the unlink.
    std::string tmp = nativePath + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        // write may accept only part of the data, hence the advancing pointer and the loop.
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (ok) ok = ::fsync(fd) == 0;
    // Keep the permissions an ordinary new file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Closing can report a delayed write error, so it is checked before the target is replaced.
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), nativePath.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = std::filesystem::path(nativePath).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool AppendToFile(const std::string& nativePath, std::string_view text) {
    FILE* f = std::fopen(nativePath.c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose flushes the buffered text, so a full disk may show only here. It stands before the &&
    // so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool FileExists(const std::string& nativePath) {
    return Exists(nativePath);
}

bool MakeDirectories(const std::string& nativePath) {
    std::error_code ec;
    std::filesystem::create_directories(nativePath, ec);
    // An error still counts as success if the folder is there in the end.
    return !ec || std::filesystem::is_directory(nativePath);
}

std::vector<std::string> ListRegularFiles(const std::string& nativeFolder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    if (!d) return names;
    while (struct dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::stat((nativeFolder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    ::closedir(d);
    return names;
}

bool RemoveFile(const std::string& nativePath) {
    return std::remove(nativePath.c_str()) == 0;
}

std::optional<std::string> CurrentFolder() {
    char buffer[4096];
    // A working folder whose path does not fit the buffer with its terminator also gives nothing.
    if (!::getcwd(buffer, sizeof buffer)) return std::nullopt;
    return std::string(buffer);
}

InputFile::~InputFile() {
    Close();
}

bool InputFile::Open(const std::string& nativePath) {
    // Lets one object be reused for several files; if the new open fails, the object is left
    // closed.
    Close();
    m_file = std::fopen(nativePath.c_str(), "rb");
    return m_file != nullptr;
}

void InputFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

std::optional<uint64_t> InputFile::RegularFileSize() const {
    struct stat st;
    // Asks the open descriptor rather than the path, so the answer stays with this file even if it
    // is renamed or replaced.
    if (!m_file || ::fstat(::fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool InputFile::Seek(uint64_t offset) {
    return m_file && ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool InputFile::ReadExactly(void* dest, size_t size) {
    // Zero bytes succeed even with no file open. After a short read, dest may be partly
    // overwritten.
    return size == 0 || (m_file && std::fread(dest, 1, size, m_file) == size);
}

}  // namespace tessaroy

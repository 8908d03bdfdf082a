// tessaroy-arc: the game makers' archive tool. It packs files into the archive format the
// program reads (optionally turning UTF-8 text into the CP932 text with CR LF the scripts use),
// lists and extracts archives, and verifies that every entry reads back.
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "core/error_log.h"
#include "core/sjis.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

using namespace tessaroy;

namespace fs = std::filesystem;

namespace {

// Parses the command line into Options and runs one command, whose result is the exit status.
// Packing collects Inputs, checks each file's name and contents, hands them to one writer and
// writes the archive only if none failed, so a single run reports each bad file. The other
// commands start in OpenArchive, which sets the key before opening and prints the damage found.
// Names are UTF-8 on the command line and CP932 inside the archive, so they are converted wherever
// they cross between the two.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage:\n"
    "  tessaroy-arc pack [--key KEY] [--plain] [--sjis] [--exclude PATTERN]... ARCHIVE "
    "[DIR|FILE...]\n"
    "  tessaroy-arc list [--key KEY] ARCHIVE\n"
    "  tessaroy-arc extract [--key KEY] ARCHIVE [ENTRY...] [-o DIR]\n"
    "  tessaroy-arc verify [--key KEY] ARCHIVE\n"
    "\n"
    "pack      packs the files (a folder: every file below it, hidden ones skipped, named by\n"
    "          their path inside it with \\ between folders; a file: by its own name) into\n"
    "          ARCHIVE, LZSS-compressed unless --plain. Entry names are stored in CP932 and\n"
    "          may be at most 31 bytes long. With no files the archive is empty.\n"
    "  --sjis  converts .txt and .csv files from UTF-8 with LF line ends to CP932 with CR LF.\n"
    "  --exclude PATTERN  skips files and folders whose own name matches the shell pattern\n"
    "          (for example README.md or '*.psd'); may be repeated.\n"
    "list      prints each entry's decoded size, stored size and name.\n"
    "extract   writes the named entries (all when none are named) under DIR (default .).\n"
    "verify    checks the index and reads every entry back.\n"
    "--key KEY the archive key (default: the program's key); --key \"\" for a plain index.\n"
    "\n"
    "Exit status: 0 success, 1 a failure (the message names the file), 2 a usage error.\n";

int Usage(const std::string& problem) {
    // Prints only the command summary, which ends at the first blank line of kUsageText. Without a
    // blank line there, the computed length would be zero and no summary would appear.
    std::fprintf(stderr, "tessaroy-arc: %s\n%.*s(tessaroy-arc --help tells more)\n",
                 problem.c_str(), static_cast<int>(std::string_view(kUsageText).find("\n\n") + 1),
                 kUsageText);
    return kUsage;
}

// Only prints; the caller still has to record the failure or return a status.
void Fail(const std::string& message) {
    // Messages may carry CP932 entry names; the terminal reads UTF-8.
    std::fprintf(stderr, "tessaroy-arc: %s\n", TextForPeople(message).c_str());
}

struct Options {
    std::string command;
    // An empty string is a valid key and asks for a plain index, so it cannot stand for "not
    // given".
    std::string key = kArchiveKey;
    bool plain = false;
    bool sjis = false;
    std::vector<std::string> excludes;
    std::string outDir = ".";
    // Tells an explicit "-o ." from the default, so that the other commands can refuse the option.
    bool outDirGiven = false;
    std::vector<std::string> args;  // ARCHIVE first
};

// Changes ASCII letters only and ignores the locale, so the bytes of other UTF-8 characters pass
// through untouched.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string ToString(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// UTF-8 text with LF (or CR LF) line ends to CP932 with CR LF. On a character CP932 cannot hold,
// nullopt and the message names the file's line and column.
std::optional<std::string> ConvertText(const std::string& file, std::string text,
                                       std::string* error) {
    // A byte order mark is no part of the text. Removing it first also keeps it out of the column
    // count.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t offset = 0;
    std::optional<std::string> sjis = SourceTextToGameText(text, &offset);
    if (!sjis) {
        // The substr call below throws when its start lies past the end, while a start exactly at
        // the end gives an empty string.
        offset = std::min(offset, text.size());
        size_t line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < offset; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        size_t column = 1;  // in characters
        // Continuation bytes are skipped, so a character counts once: if the failing one follows
        // \"あb\", its offset is 4 and its column is 3.
        for (size_t i = lineStart; i < offset; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
        size_t len = 1;
        // Takes in the continuation bytes so that the message quotes the whole character, four
        // bytes at most even if the input is broken.
        while (offset + len < text.size() && len < 4 &&
               (static_cast<unsigned char>(text[offset + len]) & 0xC0) == 0x80)
            ++len;
        *error = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": \"" +
                 text.substr(offset, len) + "\" cannot be written in CP932 (or is not valid UTF-8)";
        return std::nullopt;
    }
    return sjis;
}

struct Input {
    fs::path file;
    std::string name;  // UTF-8, '\' between folders
};

// Looks at the last part of a path only. Folders are tested as well, and a match there leaves out
// everything below them.
bool Excluded(const std::string& leaf, const std::vector<std::string>& excludes) {
    if (!leaf.empty() && leaf[0] == '.') return true;  // editors' and version control's files
    for (const std::string& pattern : excludes)
        if (::fnmatch(pattern.c_str(), leaf.c_str(), 0) == 0) return true;
    return false;
}

// Stops at the first argument that cannot be used, after printing why; inputs may then be partly
// filled.
bool CollectInputs(const std::vector<std::string>& args, const std::vector<std::string>& excludes,
                   std::vector<Input>* inputs) {
    for (const std::string& a : args) {
        std::error_code ec;
        const fs::path p(a);
        if (fs::is_directory(p, ec)) {
            std::vector<Input> found;
            // The error code form does not throw: a failed open or step ends the loop, and the
            // check after it reports the error.
            for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::end(it);
                 it.increment(ec)) {
                const std::string leaf = it->path().filename().string();
                if (Excluded(leaf, excludes)) {
                    // Skipping the entry alone is not enough, because the iterator would still
                    // descend into the folder and offer its files.
                    if (it->is_directory()) it.disable_recursion_pending();
                    continue;
                }
                if (!it->is_regular_file()) continue;
                // Relative to the folder given, so that folder's own name is left out: packing
                // data with data/img/a.bmp inside stores img\\a.bmp.
                std::string rel = fs::relative(it->path(), p).generic_string();
                std::replace(rel.begin(), rel.end(), '/', '\\');
                found.push_back({it->path(), rel});
            }
            if (ec) {
                Fail(a + ": cannot read the folder: " + ec.message());
                return false;
            }
            // The iterator's order is unspecified; sorting gives the same archive order each time.
            // The arguments themselves keep the order they were given in.
            std::sort(found.begin(), found.end(),
                      [](const Input& x, const Input& y) { return x.name < y.name; });
            inputs->insert(inputs->end(), found.begin(), found.end());
        } else if (fs::is_regular_file(p, ec)) {
            // A file named directly is taken without the Excluded test, so even a dot file can be
            // packed this way.
            inputs->push_back({p, p.filename().string()});
        } else {
            Fail(a + ": no such file or folder");
            return false;
        }
    }
    return true;
}

int Pack(const Options& o) {
    if (o.args.empty()) return Usage("pack needs an ARCHIVE");
    const std::string archive = o.args[0];
    std::vector<Input> inputs;
    if (!CollectInputs({o.args.begin() + 1, o.args.end()}, o.excludes, &inputs)) return kFailed;

    // An earlier copy of the archive inside a packed folder is not packed into itself.
    std::error_code ec;
    // The weak form also works when the archive does not exist yet. If it fails, nothing is
    // removed from the inputs.
    const fs::path self = fs::weakly_canonical(archive, ec);
    std::erase_if(inputs, [&](const Input& in) {
        std::error_code e;
        return !ec && fs::weakly_canonical(in.file, e) == self;
    });

    CArchiveWriter writer;
    std::map<std::string, std::string> taken;  // folded CP932 name -> file
    uint64_t total = 0;
    bool ok = true;
    for (const Input& in : inputs) {
        const std::string file = in.file.string();
        auto name = Utf8ToCp932(in.name);
        if (!name) {
            Fail(file + ": the entry name \"" + in.name + "\" cannot be written in CP932");
            ok = false;
            continue;
        }
        // Measured in CP932 bytes, as stored: ten kana take 20 bytes here against 30 in UTF-8, and
        // sixteen kana are already too long.
        if (name->size() > kArchiveNameSize - 1) {
            Fail(file + ": the entry name \"" + in.name + "\" is " + std::to_string(name->size()) +
                 " bytes in CP932; at most 31 bytes fit");
            ok = false;
            continue;
        }
        // emplace leaves an existing entry in place, so on a clash it->second is still the earlier
        // file, which the message names.
        auto [it, fresh] = taken.emplace(FoldArchiveName(*name), file);
        if (!fresh) {
            Fail(file + ": the entry name \"" + in.name + "\" is already used by " + it->second +
                 " (names are compared ignoring case)");
            ok = false;
            continue;
        }
        auto bytes = ReadWholeFile(file);
        if (!bytes) {
            Fail(file + ": cannot read the file");
            ok = false;
            continue;
        }
        const std::string ext = Lower(in.file.extension().string());
        if (o.sjis && (ext == ".txt" || ext == ".csv")) {
            std::string error;
            auto text = ConvertText(file, ToString(*bytes), &error);
            if (!text) {
                Fail(error);
                ok = false;
                continue;
            }
            // From here on the converted text is what counts, for the empty test as well as for
            // the total.
            bytes->assign(text->begin(), text->end());
        }
        if (o.plain && bytes->empty()) {
            Fail(file +
                 ": an empty file cannot be stored in a plain archive (a stored size of 0 "
                 "marks an empty slot); pack it compressed");
            ok = false;
            continue;
        }
        // Must come before the Add call, which moves the bytes away.
        total += bytes->size();
        std::string error;
        if (!writer.Add(*name, std::move(*bytes), &error)) {
            Fail(file + ": " + error);
            ok = false;
        }
    }
    // One bad file is enough to stop here, before Write, so an archive already at that path has
    // not been touched.
    if (!ok) {
        Fail(archive + ": not written");
        return kFailed;
    }
    const fs::path parent = fs::path(archive).parent_path();
    // A folder that cannot be made fails the archive's write, which is reported.
    if (!parent.empty()) (void)MakeDirectories(parent.string());
    ArchiveWriteOptions options;
    options.key = o.key;
    options.compressed = !o.plain;
    std::string error;
    if (!writer.Write(archive, options, &error)) {
        Fail(error);
        return kFailed;
    }
    std::printf("%s: %zu entries, %llu bytes packed into %llu\n", archive.c_str(), writer.Size(),
                static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(fs::file_size(archive, ec)));
    return kOk;
}

// Opens ARCHIVE for list, extract and verify; nullopt after printing why not.
bool OpenArchive(const Options& o, CArchive* arc) {
    if (o.args.empty()) {
        Usage(o.command + " needs an ARCHIVE");
        return false;
    }
    const std::string& path = o.args[0];
    std::error_code ec;
    // Checked first so that a wrong path gets a plain message instead of \"not an archive\".
    if (!fs::is_regular_file(path, ec)) {
        Fail(path + ": no such file");
        return false;
    }
    // Open takes its path in CP932, unlike the calls to std::filesystem above.
    auto enginePath = Utf8ToCp932(path);
    if (!enginePath) {
        Fail(path + ": the path cannot be written in CP932; rename the file");
        return false;
    }
    arc->SetKey(o.key);
    if (!arc->Open(*enginePath)) {
        Fail(path + ": not an archive (" + ErrorLog().LastMessage() + ")");
        return false;
    }
    // Damaged entries do not stop the opening; the caller can still work with the others.
    for (const std::string& p : arc->Problems()) Fail(p);
    // Damage in every slot hints at a wrong key. The first test keeps the hint away from an
    // archive with no slots, where both counts are zero.
    if (!arc->Problems().empty() && arc->Problems().size() == arc->EntryCount())
        Fail(path + ": every entry is damaged: is the key right? (--key)");
    return true;
}

int List(const Options& o) {
    if (o.args.size() > 1) return Usage("list takes one ARCHIVE");
    CArchive arc;
    // OpenArchive returns false both for a missing argument and for an unusable archive; the
    // argument count tells which exit status applies.
    if (!OpenArchive(o, &arc)) return o.args.empty() ? kUsage : kFailed;
    std::printf("%10s %10s  %s\n", "size", "stored", "name");
    for (const CArchive::Entry& e : arc.Entries())
        std::printf("%10u %10u  %s\n", e.decodedSize, e.storedSize, Cp932ToUtf8(e.name).c_str());
    // Shows the listed entries beside the index slots, as the two numbers can differ.
    std::printf("%zu entries, %s, %u index slots\n", arc.Entries().size(),
                arc.Compressed() ? "compressed" : "plain", arc.EntryCount());
    return arc.Problems().empty() ? kOk : kFailed;
}

// The entry's name as a relative path under the output folder; false when it would leave it.
bool SafeRelativePath(const std::string& nameUtf8, fs::path* out) {
    fs::path p;
    size_t start = 0;
    // The comparison includes the end, so a trailing separator yields one more, empty part and the
    // name is refused. An empty name fails in the same way.
    while (start <= nameUtf8.size()) {
        size_t end = nameUtf8.find_first_of("\\/", start);
        if (end == std::string::npos) end = nameUtf8.size();
        const std::string part = nameUtf8.substr(start, end - start);
        // An empty part also comes from a leading separator, so absolute paths are refused, and
        // the colon rules out drive prefixes. img\\bg\\a.bmp passes and becomes three path parts;
        // ..\\a.bmp does not.
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos)
            return false;
        p /= part;
        start = end + 1;
    }
    *out = p;
    return !p.empty();
}

int Extract(const Options& o) {
    CArchive arc;
    if (!OpenArchive(o, &arc)) return o.args.empty() ? kUsage : kFailed;
    std::vector<std::string> names;  // CP932
    bool ok = true;
    // All requested names are looked up before anything is written. An unknown one is reported and
    // sets the exit status, but the rest are still extracted.
    if (o.args.size() > 1) {
        for (size_t i = 1; i < o.args.size(); ++i) {
            auto n = Utf8ToCp932(o.args[i]);
            uint32_t size = 0;
            // GetSize serves only as a test that the entry exists; the size itself is not used.
            if (!n || !arc.GetSize(*n, &size)) {
                Fail(o.args[0] + ": no entry \"" + o.args[i] + "\"");
                ok = false;
                continue;
            }
            names.push_back(*n);
        }
    } else {
        for (const CArchive::Entry& e : arc.Entries()) names.push_back(e.name);
    }
    for (const std::string& name : names) {
        const std::string shown = Cp932ToUtf8(name);
        fs::path rel;
        if (!SafeRelativePath(shown, &rel)) {
            Fail(o.args[0] + ": entry \"" + shown + "\" is not a safe file name; skipped");
            ok = false;
            continue;
        }
        // A failed entry does not end the run. The reason is taken from the log right after the
        // read, before another call can replace it.
        auto data = arc.ReadAll(name);
        if (!data) {
            Fail(o.args[0] + ": entry \"" + shown + "\" cannot be read (" +
                 ErrorLog().LastMessage() + ")");
            ok = false;
            continue;
        }
        const fs::path target = fs::path(o.outDir) / rel;
        // A folder that cannot be made fails the write below, which is reported.
        (void)MakeDirectories(target.parent_path().string());
        if (!WriteFileAtomic(target.string(), data->data(), data->size())) {
            Fail(target.string() + ": cannot write the file");
            ok = false;
        }
    }
    return ok ? kOk : kFailed;
}

int Verify(const Options& o) {
    if (o.args.size() > 1) return Usage("verify takes one ARCHIVE");
    CArchive arc;
    if (!OpenArchive(o, &arc)) return o.args.empty() ? kUsage : kFailed;
    // Starts with the damage found on opening, so the total covers both index problems and entries
    // that fail to read.
    size_t bad = arc.Problems().size();
    const auto entries = arc.Entries();
    for (const CArchive::Entry& e : entries) {
        if (!arc.ReadAll(e.name)) {
            Fail(o.args[0] + ": entry \"" + Cp932ToUtf8(e.name) + "\" does not read back (" +
                 ErrorLog().LastMessage() + ")");
            ++bad;
        }
    }
    if (bad) {
        Fail(o.args[0] + ": " + std::to_string(bad) + " bad entries");
        return kFailed;
    }
    std::printf("%s: %zu entries read back\n", o.args[0].c_str(), entries.size());
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before any other work, so that an error raised in the shared code cannot wait for
    // someone to close a box.
    SetMessageBoxMode(MessageBoxMode::kHeadless);
    Options o;
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.empty()) return Usage("no command given");
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& s = a[i];
        // Moves i past the value it returns, so whatever follows the option is taken, even if it
        // looks like an option: \"-o --plain\" names a folder called --plain.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= a.size()) return std::nullopt;
            return a[++i];
        };
        if (s == "--help" || s == "-h") {
            std::fputs(kUsageText, stdout);
            return kOk;
        } else if (s == "--key") {
            auto v = value();
            if (!v) return Usage("--key needs a value");
            o.key = *v;
        } else if (s.rfind("--key=", 0) == 0) {
            // Six is the length of \"--key=\"; with nothing after it the key becomes empty, as
            // with --key \"\".
            o.key = s.substr(6);
        } else if (s == "--exclude") {
            auto v = value();
            if (!v) return Usage("--exclude needs a pattern");
            o.excludes.push_back(*v);
        } else if (s == "--plain") {
            o.plain = true;
        } else if (s == "--sjis") {
            o.sjis = true;
        } else if (s == "-o") {
            auto v = value();
            if (!v) return Usage("-o needs a folder");
            o.outDir = *v;
            o.outDirGiven = true;
        } else if (s == "--") {
            // Everything after -- is an argument, so a file name may begin with a dash. The
            // command must come before it, as these words are never taken as one.
            o.args.insert(o.args.end(), a.begin() + i + 1, a.end());
            break;
        } else if (s.size() > 1 && s[0] == '-') {
            // A single - does not get here; it counts as an ordinary word.
            return Usage("unknown option " + s);
        } else if (o.command.empty()) {
            // The first bare word is the command, so options may stand on either side of it.
            o.command = s;
        } else {
            o.args.push_back(s);
        }
    }
    if (o.command == "pack") {
        if (o.outDirGiven) return Usage("-o belongs to extract");
        return Pack(o);
    }
    // Reached only when the command is not pack. With no command at all the test is passed over,
    // so that the message about the missing command appears instead.
    if ((o.plain || o.sjis) && !o.command.empty())
        return Usage("--plain and --sjis belong to pack");
    if (o.outDirGiven && o.command != "extract") return Usage("-o belongs to extract");
    if (o.command == "list") return List(o);
    if (o.command == "extract") return Extract(o);
    if (o.command == "verify") return Verify(o);
    if (o.command.empty()) return Usage("no command given");
    return Usage("unknown command " + o.command);
}

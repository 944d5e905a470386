// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OptionParser.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace {

// One entry of the option table. The long name is what ApplyOption dispatches on, whether the user
// typed the long or the short form.
struct TOptionSpec {
    std::string_view Long;
    std::string_view Short; ///< empty when the option has no short form
    bool TakesValue;
};

// One option a line, in the order of the help text.
// clang-format off
constexpr std::array<TOptionSpec, 27> kOptions = {{
    {"--mode", "", true},
    {"--other-names", "", false},
    {"--empty-folders", "", false},
    {"--similarity", "", true},
    {"--min", "", true},
    {"--max", "", true},
    {"--include", "", true},
    {"--exclude", "", true},
    {"--exclude-dir", "", true},
    {"--format", "", true},
    {"--output", "-o", true},
    {"--summary", "", false},
    {"--cache", "", false},
    {"--no-cache", "", false},
    {"--select", "", true},
    {"--protect", "", true},
    {"--delete", "", true},
    {"--backup", "", true},
    {"--dry-run", "", false},
    {"--no-wait", "", false},
    {"--link-any-owner", "", false},
    {"--from-json", "", true},
    {"--missing-from", "", true},
    {"--catalogue", "", true},
    {"--unique", "", false},
    {"--help", "-h", false},
    {"--version", "", false},
}};
// clang-format on

const TOptionSpec* FindOption(std::string_view name) {
    // A linear search over the table. An empty Short is skipped, so no argument can match a
    // missing short form.
    for (const auto& option : kOptions)
        if (name == option.Long || (!option.Short.empty() && name == option.Short))
            return &option;
    return nullptr;
}

// A position in kModeNames is the position of the matching mode in kModeOfName. "missing" is
// absent, so --mode missing is reported as unknown.
constexpr std::array<std::string_view, 6> kModeNames = {"name",  "partial", "hash",
                                                        "empty", "folders", "pictures"};
// --mode's names, in the order of kModeNames: the backup check is no --mode.
constexpr std::array<TCliMode, 6> kModeOfName = {cmName,  cmPartial, cmHash,
                                                 cmEmpty, cmFolders, cmPictures};
// A name's position is its TOutputFormat value: text 0, csv 1, json 2.
constexpr std::array<std::string_view, 3> kFormatNames = {"text", "csv", "json"};
// The empty first entry stands in slNone's place, so each name's index equals its TSelectRule
// value. ApplyAction refuses index 0, so an empty value also fails.
constexpr std::array<std::string_view, 6> kSelectNames = {"",      "newest", "oldest",
                                                          "first", "last",   "largest"};
// As with kSelectNames, the index is the TDeleteWay value: "dedupe" at 4 is dwShare.
constexpr std::array<std::string_view, 5> kDeleteNames = {"", "trash", "permanent", "link",
                                                          "dedupe"};

// Returns the position of an exact, case-sensitive match, or -1 when there is none.
template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view value) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == value)
            return static_cast<int>(i);
    return -1;
}

// ASCII letters are lowercased first. "b", "k", "m", "g" and "t" give 1024 raised to their
// position: k is 1024, m is 1048576. "kb" to "tb" give the same factors, but "bb" is refused. An
// empty suffix means plain bytes. Anything else, such as a space or "kib", gives nullopt.
std::optional<std::uint64_t> UnitFactor(std::string_view unit) {
    std::string lower(unit);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    static constexpr std::array<std::string_view, 5> letters = {"b", "k", "m", "g", "t"};
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (lower == letters[i] || (i > 0 && lower == std::string(letters[i]) + "b"))
            return std::uint64_t{1} << (10 * i);
    if (lower.empty())
        return 1;
    return std::nullopt;
}

// Checks ASCII digits only, whatever the locale.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

TOptionParser::TOptionParser(std::vector<std::string> args) : FArgs(std::move(args)) {}

// Stops at the first argument that fails or that asks for --help or --version, and then skips the
// final checks. After all arguments, it needs a location or --from-json, then checks sizes, the
// backup check and the actions in that order, each only if the one before passed. Only the first
// problem is reported. CheckBackupCheck may set Mode to cmMissing before CheckActions reads Mode.
TParseResult TOptionParser::Parse() {
    while (FIndex < FArgs.size())
        if (!ParseArgument())
            return FResult;
    if (FResult.Options.Locations.empty() && FResult.Options.FromJson.empty())
        Fail("no location given");
    else if (CheckSizes() && CheckBackupCheck())
        CheckActions();
    return FResult;
}

// After "--", anything is a location. So is a lone "-" (too short to be an option) and any word
// not starting with '-'.
bool TOptionParser::ParseArgument() {
    const std::string& arg = FArgs[FIndex++];
    if (FOptionsEnded || arg.size() < 2 || arg[0] != '-')
        return AddLocation(arg);
    if (arg == "--") {
        FOptionsEnded = true;
        return true;
    }
    return ParseOption(arg);
}

// "--name=value" splits at the first '='. A short form with more characters, as in -oFILE, takes
// the rest as its value. An option that takes a value but has none attached uses the next argument
// even if that begins with '-': "--output --summary" writes to a file named --summary.
bool TOptionParser::ParseOption(const std::string& arg) {
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.starts_with("--")) {
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
    } else if (arg.size() > 2) { // -oFILE
        name = arg.substr(0, 2);
        value = arg.substr(2);
    }
    const TOptionSpec* option = FindOption(name);
    if (!option)
        return Fail("unknown option '" + arg + "'");
    // Flags refuse any attached value, even an empty one as in --summary=.
    if (!option->TakesValue && value)
        return Fail("option '" + std::string(option->Long) + "' takes no value");
    if (option->TakesValue && !value) {
        if (FIndex >= FArgs.size())
            return Fail("option '" + std::string(option->Long) + "' needs a value");
        value = FArgs[FIndex++];
    }
    return ApplyOption(option->Long, value.value_or(std::string()));
}

// Returns false both for errors and for --help or --version; those end parsing with Action set. A
// single-valued option given twice keeps the last value, and the list options append.
bool TOptionParser::ApplyOption(std::string_view name, const std::string& value) {
    TCliOptions& options = FResult.Options;
    if (name == "--help" || name == "--version") {
        FResult.Action = name == "--help" ? paHelp : paVersion;
        return false;
    }
    if (name == "--summary") {
        options.Summary = true;
        return true;
    }
    if (name == "--cache" || name == "--no-cache") {
        options.HashCache = name == "--cache";
        return true;
    }
    if (name == "--dry-run") {
        options.DryRun = true;
        return true;
    }
    if (name == "--no-wait") {
        options.NoWait = true;
        return true;
    }
    if (name == "--other-names") {
        options.OtherNames = true;
        return true;
    }
    if (name == "--empty-folders") {
        options.EmptyFolders = true;
        return true;
    }
    if (name == "--link-any-owner") {
        options.LinkAnyOwner = true;
        return true;
    }
    if (name == "--unique") {
        options.Unique = true;
        return true;
    }
    if (name == "--missing-from" || name == "--catalogue")
        return ApplyBackupCheck(name, value);
    if (name == "--select" || name == "--delete" || name == "--protect" || name == "--backup" ||
        name == "--from-json")
        return ApplyAction(name, value);
    if (name == "--min" || name == "--max")
        return ApplySize(name, value, name == "--min" ? options.MinSize : options.MaxSize);
    if (name == "--mode" || name == "--format")
        return ApplyEnum(name, value);
    // from_chars takes no leading '+'. The end check refuses trailing text, so "90%" fails. Values
    // outside 50 to 100 fail as well.
    if (name == "--similarity") {
        int percent = -1;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), percent);
        if (error != std::errc() || end != value.data() + value.size() || percent < 50 ||
            percent > 100)
            return Fail("bad similarity '" + value + "' (a whole percentage from 50 to 100)");
        options.Similarity = percent;
        // Recording that --similarity was given lets CheckActions refuse it outside pictures mode,
        // even when the value equals the default.
        FSimilarityGiven = true;
        return true;
    }
    if (name == "--output") {
        // An empty value, as in -o= or --output=, is refused. Fail's false answer passes straight
        // through the ||.
        options.OutputFile = value;
        return !value.empty() || Fail("option '--output' needs a file name");
    }
    return ApplyList(name, value);
}

// Any name other than --mode is --format, the only other caller.
bool TOptionParser::ApplyEnum(std::string_view name, const std::string& value) {
    if (name == "--mode") {
        const int mode = IndexOf(kModeNames, value);
        if (mode < 0)
            return Fail("unknown mode '" + value +
                        "' (use name, partial, hash, empty, folders or pictures)");
        FResult.Options.Mode = kModeOfName[static_cast<std::size_t>(mode)];
        // ModeGiven records that --mode was given because CheckBackupCheck later overwrites Mode
        // with cmMissing, so Mode alone cannot tell whether --mode was used.
        FResult.Options.ModeGiven = true;
        return true;
    }
    const int format = IndexOf(kFormatNames, value);
    if (format < 0)
        return Fail("unknown format '" + value + "' (use text, csv or json)");
    FResult.Options.Format = static_cast<TOutputFormat>(format);
    return true;
}

bool TOptionParser::ApplyAction(std::string_view name, const std::string& value) {
    TCliOptions& options = FResult.Options;
    if (name == "--select") {
        const int rule = IndexOf(kSelectNames, value);
        // rule <= 0 catches both unknown names (-1) and an empty value, which matches the
        // placeholder at index 0.
        if (rule <= 0)
            return Fail("unknown selection '" + value +
                        "' (use newest, oldest, first, last or largest)");
        options.Select = static_cast<TSelectRule>(rule);
        return true;
    }
    if (name == "--delete") {
        const int way = IndexOf(kDeleteNames, value);
        if (way <= 0)
            return Fail("unknown way to delete '" + value +
                        "' (use trash, permanent, link or dedupe)");
        options.Delete = static_cast<TDeleteWay>(way);
        return true;
    }
    // Only --protect, --backup and --from-json reach here. --protect accumulates, while --backup
    // and --from-json keep the last path given. Whether the path exists is not checked here.
    const std::string path = value.empty() ? std::string() : AbsolutePath(value);
    if (path.empty())
        return Fail("option '" + std::string(name) + "' needs a path");
    if (name == "--protect")
        options.Protect.push_back(path);
    else if (name == "--backup")
        options.BackupFolder = path;
    else
        options.FromJson = path;
    return true;
}

// --catalogue takes its path as given, since the file may not exist yet. For --missing-from, a
// folder is appended to MissingFrom and a regular file becomes the single catalogue; a second
// catalogue fails. Any other path fails, including one that does not exist or cannot be examined,
// since its status is neither directory nor regular file.
bool TOptionParser::ApplyBackupCheck(std::string_view name, const std::string& value) {
    TCliOptions& options = FResult.Options;
    const std::string path = value.empty() ? std::string() : AbsolutePath(value);
    if (path.empty())
        return Fail("option '" + std::string(name) + "' needs a path");
    if (name == "--catalogue") {
        options.CatalogueFile = path;
        return true;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        options.MissingFrom.push_back(path);
    } else if (std::filesystem::is_regular_file(status)) {
        if (!options.MissingFromCatalogue.empty())
            return Fail("--missing-from takes one catalogue");
        options.MissingFromCatalogue = path;
    } else {
        return Fail("the backup '" + value + "' of --missing-from is neither a folder nor a " +
                    "catalogue file");
    }
    return true;
}

// Runs after every option has been read, so the order of options on the command line does not
// matter. Mode is set to cmMissing before the checks, which is why CheckActions later sees
// cmMissing. A --missing-from, --unique or --catalogue run that also asks for --select, --protect,
// --delete or --from-json fails. The message names the first of those three that was given.
bool TOptionParser::CheckBackupCheck() {
    TCliOptions& options = FResult.Options;
    const bool missing = !options.MissingFrom.empty() || !options.MissingFromCatalogue.empty();
    if (missing)
        options.Mode = cmMissing;
    if (missing && !options.MissingFrom.empty() && !options.MissingFromCatalogue.empty())
        return Fail("--missing-from takes backup folders or one catalogue, not both");
    if (missing && options.ModeGiven)
        return Fail("--missing-from compares whole contents and takes no --mode");
    if (missing && options.Unique)
        return Fail("--missing-from and --unique do not go together");
    if (!options.CatalogueFile.empty() &&
        (missing || options.Unique || options.ModeGiven || options.Summary ||
         !options.OutputFile.empty() || options.Format != ofText))
        return Fail("--catalogue writes only the catalogue: it takes no --missing-from, "
                    "--unique, --mode, --format, --summary or --output");
    // What these list are not duplicates: nothing in them is ever ticked or acted on.
    if ((missing || options.Unique || !options.CatalogueFile.empty()) && options.Acting())
        return Fail(std::string(missing          ? "--missing-from"
                                : options.Unique ? "--unique"
                                                 : "--catalogue") +
                    " lists files to keep: it takes no --select, --protect, --delete or "
                    "--from-json");
    return true;
}

// Each rule ties a dependent option to the option it needs, and only the first rule that is broken
// is reported. --dry-run and --no-wait are accepted with any --delete way.
bool TOptionParser::CheckActions() {
    const TCliOptions& options = FResult.Options;
    if (!options.FromJson.empty() && !options.Locations.empty())
        return Fail("--from-json acts on a saved result and takes no location");
    if (!options.BackupFolder.empty() && options.Delete != dwPermanent)
        return Fail("--backup goes with --delete permanent");
    if (options.DryRun && options.Delete == dwNone)
        return Fail("--dry-run goes with --delete");
    if (options.NoWait && options.Delete == dwNone)
        return Fail("--no-wait goes with --delete");
    if (options.LinkAnyOwner && options.Delete != dwLink)
        return Fail("--link-any-owner goes with --delete link");
    if ((options.OtherNames || options.EmptyFolders) && options.Mode != cmFolders)
        return Fail(std::string(options.OtherNames ? "--other-names" : "--empty-folders") +
                    " goes with --mode folders");
    if (options.Mode == cmFolders && options.Delete == dwLink)
        return Fail("--delete link takes files, not folders (--mode folders)");
    if (FSimilarityGiven && options.Mode != cmPictures)
        return Fail("--similarity goes with --mode pictures");
    // Similar pictures differ in content: one never becomes a link to another.
    if (options.Mode == cmPictures && options.Delete == dwLink)
        return Fail("--delete link cannot be used with --mode pictures");
    return true;
}

// size is MinSize or MaxSize, passed by reference. It stays -1 ("not set") unless the option was
// given.
bool TOptionParser::ApplySize(std::string_view name, const std::string& value, std::int64_t& size) {
    const auto parsed = ParseSize(value);
    if (!parsed)
        return Fail("bad size '" + value + "' for " + std::string(name) +
                    " (a whole or decimal number of bytes, optionally with K, M, G or T)");
    size = *parsed;
    return true;
}

// Only --include, --exclude and --exclude-dir reach this point. Masks are stored as typed. An
// --exclude-dir folder is made absolute against the current folder but need not exist.
bool TOptionParser::ApplyList(std::string_view name, const std::string& value) {
    TCliOptions& options = FResult.Options;
    if (value.empty())
        return Fail("option '" + std::string(name) + "' needs a non-empty value");
    if (name == "--include") {
        options.IncludeMasks.push_back(value);
    } else if (name == "--exclude") {
        options.ExcludeMasks.push_back(value);
    } else {
        const std::string folder = AbsolutePath(value);
        if (folder.empty())
            return Fail("cannot resolve the folder '" + value + "' of --exclude-dir");
        options.ExcludeFolders.push_back(folder);
    }
    return true;
}

// The path is made absolute and then examined. Because status follows symbolic links, a link to a
// folder is accepted as a location.
bool TOptionParser::AddLocation(const std::string& arg) {
    if (arg.empty())
        return Fail("an empty location was given");
    const std::string location = AbsolutePath(arg);
    if (location.empty())
        return Fail("cannot resolve the location '" + arg + "'");
    std::error_code ec;
    const auto status = std::filesystem::status(location, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return Fail("location '" + arg + "' does not exist");
    // Not-found is tested first so it gets its own message. Any other status error, such as a
    // parent folder that cannot be read, is reported with the system's text.
    if (ec)
        return Fail("location '" + arg + "' cannot be examined: " + ec.message());
    if (!std::filesystem::is_directory(status))
        return Fail("location '" + arg + "' is not a folder");
    FResult.Options.Locations.push_back(location);
    return true;
}

bool TOptionParser::CheckSizes() {
    const TCliOptions& options = FResult.Options;
    // Checked only when both bounds are set, and equal bounds are allowed: --min 1K --max 1K takes
    // only files of exactly 1024 bytes.
    if (options.MinSize >= 0 && options.MaxSize >= 0 && options.MinSize > options.MaxSize)
        return Fail("--min (" + std::to_string(options.MinSize) + " bytes) is larger than --max (" +
                    std::to_string(options.MaxSize) + " bytes)");
    return true;
}

// Always returns false, so a caller can write return Fail(...). Setting paError tells Parse's
// caller that the run must not go ahead.
bool TOptionParser::Fail(std::string message) {
    FResult.Action = paError;
    FResult.Error = std::move(message);
    return false;
}

// Works in 128 bits so that multiplying by the unit factor cannot overflow before the final range
// check. Worked example for 1.5G: whole 1, fraction 5, scale 10, factor 2^30, giving 1073741824 +
// 5*1073741824/10 = 1610612736. Any fractional byte is cut off, not rounded.
std::optional<std::int64_t> TOptionParser::ParseSize(std::string_view text) {
    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    std::size_t pos = 0;
    unsigned __int128 whole = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        whole = whole * 10 + static_cast<unsigned>(text[pos] - '0');
        // Checking against the int64 maximum after each digit stops a long digit string before the
        // 128-bit value could overflow.
        if (whole > kMax)
            return std::nullopt;
    }
    // At least one digit must come before any point, so ".5G" and "K" are refused.
    if (pos == 0)
        return std::nullopt;
    // Digits past the 18th change the result by less than a byte even in terabytes.
    std::uint64_t fraction = 0;
    std::uint64_t scale = 1;
    // Once scale reaches 10^18, further digits are read but dropped. This keeps fraction below
    // 10^18 and fraction times factor (at most 2^40) below 2^128.
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t first = ++pos;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos)
            if (scale < 1'000'000'000'000'000'000ULL) {
                fraction = fraction * 10 + static_cast<unsigned>(text[pos] - '0');
                scale *= 10;
            }
        // A point with no digits after it, as in "1.", is refused.
        if (pos == first)
            return std::nullopt;
    }
    const auto factor = UnitFactor(text.substr(pos));
    if (!factor)
        return std::nullopt;
    // whole is at most 2^63 and factor at most 2^40, so the product fits in 128 bits.
    const unsigned __int128 bytes =
        whole * *factor + static_cast<unsigned __int128>(fraction) * *factor / scale;
    // A value that fits in 128 bits but not in int64, such as 9000000T, is refused here.
    if (bytes > kMax)
        return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

// A relative path is made absolute against the current folder, then normalised lexically: ".." is
// removed as text and links are not resolved. Trailing slashes are stripped, except from the root
// "/". For example, "a/b/" run from /home becomes /home/a/b. An empty result means the path could
// not be resolved.
std::string TOptionParser::AbsolutePath(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return {};
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The text shown by --help. Its option list follows kOptions, and its exit status of 3 is
// kExitRefused.
std::string TOptionParser::HelpText() {
    return R"(Usage: tarnwick-cli [OPTION]... FOLDER...
  or:  tarnwick-cli [OPTION]... --from-json FILE
  or:  tarnwick-cli [OPTION]... --missing-from BACKUP FOLDER...
  or:  tarnwick-cli [OPTION]... --catalogue FILE FOLDER...
Finds duplicate files in the given folders and prints them in groups; ticks
and acts on them when asked to. Also finds the files of the folders that have
no copy in a backup, and writes catalogues to check against on other machines.

Comparison:
  --mode MODE         name     same file name (ASCII letters without case) and size
                      partial  same size and same MD5 of a sample (first and last KiB
                               of files of 8 KiB or more, else the whole file)
                      hash     same MD5 of the whole content (the default)
                      empty    empty files (--min and --max are ignored)
                      folders  folders whose whole content is the same, file for
                               file (same relative names and content); only the
                               largest matching folders are listed, and --min, --max,
                               --include and --exclude are ignored
  --other-names       with --mode folders: the same contents under other names
                      also match
  --empty-folders     with --mode folders: list folders that hold no file too
                      pictures pictures that look alike: resized, recompressed,
                               turned, mirrored or converted copies of a photo
  --similarity PERCENT  with --mode pictures: how alike the pictures of a group
                      must be, 50 to 100 (default 90; 100: alike in every detail
                      the comparison looks at)
  --min SIZE          smallest file size, inclusive (the MD5 modes start at 1 byte)
  --max SIZE          largest file size, inclusive
                      SIZE is bytes or a number with K, M, G or T (also KB ... TB,
                      any case, 1024-based); decimals such as 1.5G are allowed
Filters (each may be given several times):
  --include MASK      take only files whose name matches a mask (* and ?, no case)
  --exclude MASK      leave out files whose name matches a mask
  --exclude-dir DIR   do not enter this folder (relative to the current folder)
  --cache             keep digests in the hash cache and reuse them (the default)
  --no-cache          neither read nor write the hash cache
Selecting and acting:
  --select RULE       tick every file of each group but one, the one kept being
                      newest  the latest modification time
                      oldest  the earliest modification time
                      first   the first of the group as listed
                      last    the last of the group as listed
                      largest the largest picture (pixels, then bytes, then
                              the latest modification time)
  --protect DIR       never tick, delete or link anything under DIR (repeatable;
                      the folders protected in the desktop program count too)
  --delete WAY        act on the ticked files after checking each again:
                      trash      move them to the trash
                      permanent  delete them for good
                      link       make each a hard link to its group's kept copy
                                 (same file system only; no content is lost;
                                 not with --mode pictures)
                      dedupe     let each share the storage of its group's kept
                                 copy (copy-on-write, on Btrfs, XFS with reflink
                                 and the like): names, owners and times stay, the
                                 files stay independent, and the kernel shares
                                 only bytes that are equal
  --backup DIR        with --delete permanent: first write an archive of the
                      files into DIR; nothing is deleted unless it was written
  --dry-run           print what --delete would do after its checks; change nothing
  --no-wait           with --delete: when another deletion run of this user is under
                      way, end at once (status 1) instead of waiting for it
  --link-any-owner    with --delete link: also link a file whose owner, group,
                      permissions, ACLs or extended attributes differ from the
                      kept copy's (it gets the kept copy's); refused otherwise
  --from-json FILE    act on a result saved with --format json (or by the desktop
                      program) instead of searching; every file is looked at again
                      and one that changed since is never ticked
Backup check and lists:
  --missing-from BACKUP
                      list every file of the FOLDERs with no copy of its content
                      under BACKUP, a folder (repeatable) or a catalogue file made
                      by --catalogue, perhaps on another machine; a file whose size
                      no backup file has is missing without being read. Listed as
                      one group, with mode "missing" in JSON
  --catalogue FILE    write FILE, a catalogue of the FOLDERs: every file's path,
                      size, times and MD5 of its whole content (JSON, one file a
                      line); the hash cache makes a second one cheap
  --unique            list, as one group, the files no other file of the search
                      duplicates under the mode (also those that could not be
                      read); "list": "unique" in JSON
Output:
  --format FORMAT     text  the paths of each group, one per line, groups
                            separated by a blank line (the default)
                      csv   group,path,size,modified,created,md5 with CR LF
                            (--mode pictures: also width,height,similarity)
                      json  {"mode": ..., "groups": [[{"path", "size", "modified",
                            "created", "md5", "device", "inode"}, ...], ...]}, with
                            "checked" per file after --select or --from-json and
                            "protected" when folders are protected; with
                            --mode pictures also "width", "height", "similarity"
  --summary           print only the number of groups, of files in them, the bytes
                      the extra copies take and the time taken
  -o, --output FILE   write to FILE instead of standard output
  -h, --help          show this help and exit
  --version           show the version and exit

Paths are printed as the file system gives them; in JSON, bytes of a name that are
not valid UTF-8 are replaced by U+FFFD in "path", and "path_base64" then holds the
exact bytes in Base64. Times are local, as YYYY-MM-DDTHH:MM:SS.
Symbolic links are never followed and each file is reported at most once.
While stderr is a terminal a progress line is shown there. Ctrl+C stops the search
and prints what was found so far.

With --delete each action is printed as it is done ("trash:", "delete:", "link:",
"share:", "already shared:", or "refused:" with the reason; "would ..." with
--dry-run), and a group is never left without a copy: a group whose every file is
ticked is left alone. --delete dedupe also prints the bytes it would free (files
already sharing the kept copy's storage free nothing) and, after the run, the free
space gained on each file system.

Exit status: 0 when the search ran (with or without duplicates) and every action
succeeded, 1 when the output cannot be written, a saved result cannot be read or
the archive cannot be written, 2 for bad arguments, 3 when a file was refused or
could not be removed, 130 when stopped by Ctrl+C.
)";
}

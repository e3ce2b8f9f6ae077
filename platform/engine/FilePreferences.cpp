/*
 * Keeps integer and string preferences in memory and saves them to a JSON file in the data
 * directory. The constructor loads the file; setters change only the entries in memory and mark
 * them dirty, and Flush writes them out. Each save goes to a temporary file that is synced and
 * then renamed over the real one, so a crash leaves the old contents or the new, not a mixture. A
 * file that cannot be read is moved aside first, and until that works Flush does not save.
 * Serialize writes entries that are valid UTF-8 as plain text and the rest as hex, and Parse reads
 * both back.
 */
#include "platform/engine/FilePreferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/Log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// The process id follows this in the name of the temporary file. RemoveStaleTemporaries finds
// leftovers by the same infix, so the two uses must agree.
constexpr const char* TempInfix = ".tmp-";
constexpr const char* CorruptInfix = ".corrupt-";

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Well-formed UTF-8 as JSON readers accept it: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    // Checks one following byte against a range. A position past the end fails, which refuses a
    // sequence cut off by the end of the text.
    auto cont = [&](size_t at, unsigned char lo, unsigned char hi) {
        if (at >= n) return false;
        auto c = static_cast<unsigned char>(s[at]);
        return c >= lo && c <= hi;
    };
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            i += 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(i + 1, 0x80, 0xBF)) return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 a second byte below A0 would encode a value that fits in two bytes, an
            // overlong form.
            unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            // ED A0 would begin U+D800, the first surrogate, so ED stops at 9F.
            unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2, 0x80, 0xBF)) return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // The same limits for four bytes: F0 below 90 would be overlong, and F4 90 would be
            // U+110000, above the last code point.
            unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2, 0x80, 0xBF) || !cont(i + 3, 0x80, 0xBF)) return false;
            i += 4;
        } else {
            // Reached by a continuation byte without a lead, by C0 and C1, which could only start
            // overlong forms, and by F5 and above.
            return false;
        }
    }
    return true;
}

void AppendHex(std::string& out, std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (char ch : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could give a negative
        // index.
        auto c = static_cast<unsigned char>(ch);
        out += Digits[c >> 4];
        out += Digits[c & 0xF];
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns pairs of digits into bytes, so "c3a9" gives two bytes and an empty text gives an empty
// string. After a bad digit, out holds the bytes decoded so far, so callers may use it only when
// the result is true.
bool DecodeHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>((hi << 4) | lo);
    }
    return true;
}

// Only called with valid UTF-8, which passes through unchanged.
void AppendJsonString(std::string& out, std::string_view s) {
    static constexpr char Digits[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += Digits[c >> 4];
                    out += Digits[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string Quoted(std::string_view s) {
    // For messages: keys from a broken file may hold anything, so show them
    // escaped, and hex when they are not text.
    std::string out;
    if (IsValidUtf8(s)) {
        AppendJsonString(out, s);
    } else {
        out = "0x";
        AppendHex(out, s);
    }
    return out;
}

// Reads the file format with nlohmann's SAX interface: no document tree is
// built, nesting is refused at the first level it is not expected, and a key
// that comes twice is caught (a tree would keep only one of them).
class PreferencesReader {
public:
    using json = nlohmann::json;

    // Keeps references to both arguments, which must outlive the reader. Entries go into out while
    // parsing runs, so a failed parse can leave some behind.
    PreferencesReader(PreferenceEntries& out, std::string& error) : m_out(out), m_error(error) {}

    // Called after a successful parse, because "format" may stand anywhere among the members and
    // its absence shows only at the end.
    bool Finish() {
        if (!m_format) return Fail("the \"format\" member is missing");
        if (*m_format != FilePreferences::FormatVersion) {
            // The largest int64_t is the mark Integer stores for a number far out of range, so it
            // is not printed as if the file contained it.
            std::string shown =
                *m_format == std::numeric_limits<int64_t>::max() ? "out of range" : std::to_string(*m_format);
            return Fail("format " + shown + " is not one this version reads (" +
                        std::to_string(FilePreferences::FormatVersion) + ")");
        }
        return true;
    }

    // The parser calls these methods as it meets each value. Returning false stops it at once, so
    // the message set by the first failure is the one reported.
    bool null() { return Unexpected("null"); }
    bool boolean(bool) { return Unexpected("a boolean"); }
    // Signed and unsigned values both become long double, so one range check in Integer serves
    // them, including unsigned values too large for int64_t.
    bool number_integer(json::number_integer_t v) { return Integer(static_cast<long double>(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Integer(static_cast<long double>(v)); }
    // Values such as 1.0 and 1e3 are refused too, even though they are whole numbers.
    bool number_float(json::number_float_t, const json::string_t&) {
        return Unexpected("a number with a fraction or exponent");
    }
    bool binary(json::binary_t&) { return Unexpected("binary data"); }
    bool start_array(std::size_t) { return Unexpected("an array"); }
    bool end_array() { return Unexpected("an array"); }

    bool string(json::string_t& value) {
        if (m_where == Where::StringSection) return Insert(std::move(value));
        if (m_where == Where::StringHexSection) {
            std::string bytes;
            if (!DecodeHex(value, bytes)) return Fail("the value of " + Describe() + " is not hex");
            return Insert(std::move(bytes));
        }
        return Unexpected("a string");
    }

    // Objects are accepted at two levels only: the file itself, and a section directly after its
    // name. The m_member set by key() decides which section opens.
    bool start_object(std::size_t) {
        if (m_where == Where::Start) {
            m_where = Where::Top;
            return true;
        }
        if (m_where == Where::Top) {
            switch (m_member) {
                case Member::Int: m_where = Where::IntSection; break;
                case Member::String: m_where = Where::StringSection; break;
                case Member::IntHex: m_where = Where::IntHexSection; break;
                case Member::StringHex: m_where = Where::StringHexSection; break;
                default: return Unexpected("an object");
            }
            // Cleared so that the section's name does not linger as the pending member once the
            // section has closed.
            m_member = Member::None;
            return true;
        }
        return Unexpected("an object");
    }

    bool end_object() {
        if (m_where == Where::Top) {
            m_where = Where::Done;
        } else {
            // Deeper objects are refused when they open, so an object ending here can only be a
            // section.
            m_where = Where::Top;
        }
        return true;
    }

    bool key(json::string_t& name) {
        if (m_where == Where::Top) {
            Member member = Member::None;
            int index = -1;
            if (name == "format")
                member = Member::Format, index = 0;
            else if (name == "int")
                member = Member::Int, index = 1;
            else if (name == "string")
                member = Member::String, index = 2;
            else if (name == "int_hex")
                member = Member::IntHex, index = 3;
            else if (name == "string_hex")
                member = Member::StringHex, index = 4;
            // Refused rather than skipped: the next save writes only the loaded entries, so an
            // ignored member would vanish from the file.
            if (index < 0) return Fail("unknown member " + Quoted(name));
            // The parser itself accepts repeated names, so the check has to be made here.
            if (m_seen[index]) return Fail("the member " + Quoted(name) + " is given twice");
            m_seen[index] = true;
            m_member = member;
            return true;
        }
        if (m_where == Where::IntHexSection || m_where == Where::StringHexSection) {
            // Decoded before the duplicate check, so "61" in a hex section clashes with "a" in a
            // plain one.
            if (!DecodeHex(name, m_key))
                return Fail("the key " + Quoted(name) + " in " + SectionName() + " is not hex");
        } else {
            m_key = std::move(name);
        }
        // Both maps are searched because a key has one value of one kind; the same key under "int"
        // and "string" is an error too.
        if (m_out.Ints.count(m_key) || m_out.Strings.count(m_key)) {
            return Fail("the key " + Quoted(m_key) + " is given twice");
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // A message that is already set is kept, since it says more about the cause.
        if (m_error.empty()) m_error = std::string("not valid JSON: ") + ex.what();
        return false;
    }

private:
    // The parser's position. With no nesting below a section, a single value is enough and no
    // stack of open objects is needed.
    enum class Where { Start, Top, IntSection, StringSection, IntHexSection, StringHexSection, Done };
    enum class Member { None, Format, Int, String, IntHex, StringHex };

    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

    const char* SectionName() const {
        switch (m_where) {
            case Where::IntSection: return "\"int\"";
            case Where::StringSection: return "\"string\"";
            case Where::IntHexSection: return "\"int_hex\"";
            case Where::StringHexSection: return "\"string_hex\"";
            default: return "the file";
        }
    }

    // Names the current place for messages. Within a section it uses m_key, so it must be called
    // before that key is moved into the entries.
    std::string Describe() const {
        if (m_where == Where::Top) {
            switch (m_member) {
                case Member::Format: return "\"format\"";
                case Member::Int: return "\"int\"";
                case Member::String: return "\"string\"";
                case Member::IntHex: return "\"int_hex\"";
                case Member::StringHex: return "\"string_hex\"";
                case Member::None: break;
            }
            return "the top-level object";
        }
        if (m_where == Where::Start) return "the file";
        return "the entry " + Quoted(m_key) + " in " + SectionName();
    }

    // Builds the message from the current position. A null for "volume" in the "int" section
    // reads: the entry "volume" in "int" is null, not an integer.
    bool Unexpected(const char* what) {
        if (m_where == Where::Start) return Fail(std::string("the file holds ") + what + ", not an object");
        if (m_where == Where::Top && m_member == Member::Format) {
            return Fail(std::string("\"format\" is ") + what + ", not an integer");
        }
        const char* wanted = "an integer";
        if (m_where == Where::Top) wanted = "an object";
        if (m_where == Where::StringSection || m_where == Where::StringHexSection) wanted = "a string";
        return Fail(Describe() + " is " + what + ", not " + wanted);
    }

    bool Integer(long double v) {
        if (m_where == Where::Top && m_member == Member::Format) {
            // Any value but the one we write is refused in Finish.
            m_format = v > 1e9L || v < -1e9L ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(v);
            m_member = Member::None;
            return true;
        }
        if (m_where == Where::IntSection || m_where == Where::IntHexSection) {
            // Checked before the cast, so 2147483648 is reported instead of being changed to fit.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                return Fail(Describe() + " is outside the 32-bit range");
            }
            // The key is moved out here. In JSON a new key comes before the next value, so key()
            // refills m_key before it is needed again.
            m_out.Ints.emplace(std::move(m_key), static_cast<int32_t>(v));
            return true;
        }
        return Unexpected("an integer");
    }

    bool Insert(std::string value) {
        m_out.Strings.emplace(std::move(m_key), std::move(value));
        return true;
    }

    PreferenceEntries& m_out;
    std::string& m_error;
    Where m_where = Where::Start;
    Member m_member = Member::None;
    // One flag for each known top-level member, at the index chosen in key().
    bool m_seen[5] = {};
    std::optional<int64_t> m_format;
    std::string m_key;
};

// A single write may take only part of the text, so the loop goes on from the bytes already done.
// On failure errno still belongs to the failed write, and the caller reads it.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A rename changes the directory, not the file, so syncing the file alone does not make the new
// name durable.
bool SyncDirectory(const fs::path& dir, std::string& failure) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure = "cannot open the directory " + dir.string() + " to sync it: " + ErrnoText(errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    if (!ok) failure = "cannot sync the directory " + dir.string() + ": " + ErrnoText(err);
    return ok;
}

// Renames from to to unless to exists. Returns 0 or an errno value.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__EMSCRIPTEN__)
    // The browser's file system has no renameat2: take the checked path below.
    int err = ENOSYS;
#else
    // With RENAME_NOREPLACE the kernel checks and renames in one step, so an existing target
    // cannot be lost in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
#endif
    // EINVAL and ENOSYS mean that the flag or the call is not supported. Other errors are real
    // answers, among them EEXIST, on which MoveAside relies.
    if (err != EINVAL && err != ENOSYS) return err;
    // The file system cannot refuse to replace; check first instead (one
    // process owns the data directory, so nothing races us here).
    std::error_code ec;
    // symlink_status does not follow links, so a link pointing nowhere still counts as a name in
    // use.
    if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool ReadWholeFile(const fs::path& path, std::string& text, std::string& failure) {
    // O_NONBLOCK keeps open from waiting for a writer if the path turns out to be a FIFO; it makes
    // no difference for a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure = "cannot open it: " + ErrnoText(errno);
        return false;
    }
    text.clear();
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = "cannot read it: " + ErrnoText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

// Clears out first, but may leave part of the entries in it on failure, so callers should use out
// only when the result is true.
bool FilePreferences::Parse(std::string_view text, PreferenceEntries& out, std::string& error) {
    out = {};
    error.clear();
    if (text.empty()) {
        error = "the file is empty";
        return false;
    }
    PreferencesReader reader(out, error);
    bool ok = false;
    try {
        // The last argument asks for strict parsing: anything but white space after the closing
        // brace is an error.
        ok = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        error = std::string("not valid JSON: ") + ex.what();
        return false;
    }
    if (!ok) {
        if (error.empty()) error = "not valid JSON";
        return false;
    }
    return reader.Finish();
}

std::string FilePreferences::Serialize(const PreferenceEntries& entries) {
    std::string out;
    // Only an estimate to save reallocations; longer entries make the string grow as usual.
    out.reserve(64 + 48 * (entries.Ints.size() + entries.Strings.size()));
    out += "{\n  \"format\": ";
    out += std::to_string(FormatVersion);

    // Plain entries first, then the hex ones; a section with no entries is
    // left out except the two plain ones, which a reader expects to see.
    auto section = [&out](const char* name, auto&& entries, bool hex, bool always) {
        bool any = false;
        for (const auto& [key, value] : entries) {
            // An entry counts as text only if its key is valid UTF-8 and, for strings, its value
            // is too. One bad half sends the whole entry to the hex section.
            bool text = IsValidUtf8(key);
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                text = text && IsValidUtf8(value);
            }
            // Each map is passed over twice, once per mode, and this test lets an entry through in
            // exactly one of them. Key "a" with the single byte FF as its value is left out of
            // "string" and appears in "string_hex" as "61": "ff".
            if (text == hex) continue;
            // The section's opening is written together with its first entry, so a section without
            // entries leaves no trace unless always is set.
            out += any ? ",\n    " : ",\n  \"" + std::string(name) + "\": {\n    ";
            any = true;
            if (hex) {
                out += '"';
                AppendHex(out, key);
                out += '"';
            } else {
                AppendJsonString(out, key);
            }
            out += ": ";
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                if (hex) {
                    out += '"';
                    AppendHex(out, value);
                    out += '"';
                } else {
                    AppendJsonString(out, value);
                }
            } else {
                out += std::to_string(value);
            }
        }
        if (any) {
            out += "\n  }";
        } else if (always) {
            out += ",\n  \"" + std::string(name) + "\": {}";
        }
    };
    section("int", entries.Ints, false, true);
    section("string", entries.Strings, false, true);
    section("int_hex", entries.Ints, true, false);
    section("string_hex", entries.Strings, true, false);
    out += "\n}\n";
    return out;
}

// The temporary file sits beside the real one because rename cannot move a file to another file
// system.
FilePreferences::FilePreferences(std::filesystem::path dataDir)
    : m_dir(std::move(dataDir)),
      m_path(m_dir / FileName),
      m_tempPath(m_dir / (std::string(FileName) + TempInfix + std::to_string(::getpid()))) {
    Load();
}

FilePreferences::~FilePreferences() {
    // The last chance to save. The result is dropped because a destructor has no caller to hand it
    // to.
    if (m_dirty) Flush();
}

void FilePreferences::RemoveStaleTemporaries() {
    // Only one process writes a data directory at a time, so any temporary
    // here was left by a writer that died before its rename.
    const std::string prefix = std::string(FileName) + TempInfix;
    std::error_code ec;
    fs::directory_iterator it(m_dir, ec);
    if (ec) return;
    // increment(ec) reports a failed directory read through ec, where ++ would throw.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        // rfind with position 0 matches only at the start of the name, so this is a prefix test.
        if (p.filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code typeEc;
        if (it->is_directory(typeEc)) continue;
        std::error_code removeEc;
        // remove returns false without an error when the file is already gone, and that needs no
        // message.
        if (fs::remove(p, removeEc)) {
            Log::Info("Preferences: removed the unfinished temporary file " + p.string());
        } else if (removeEc) {
            Log::Warning("Preferences: cannot remove the unfinished temporary file " + p.string() + ": " +
                         removeEc.message());
        }
    }
}

void FilePreferences::Load() {
    m_entries = {};
    RemoveStaleTemporaries();

    std::error_code ec;
    fs::file_status status = fs::status(m_path, ec);
    // Tested before ec, because a missing file may set ec as well and is not a failure here.
    if (status.type() == fs::file_type::not_found) return;  // first run

    std::string reason;
    if (ec) {
        reason = "cannot inspect it: " + ec.message();
    } else if (status.type() == fs::file_type::directory) {
        reason = "it is a directory";
    } else if (status.type() != fs::file_type::regular) {
        reason = "it is not a regular file";
    } else {
        std::string text;
        std::string failure;
        if (!ReadWholeFile(m_path, text, failure)) {
            reason = failure;
        } else {
            // Parsed into a local so that entries from a broken file never reach m_entries.
            PreferenceEntries loaded;
            if (Parse(text, loaded, failure)) {
                m_entries = std::move(loaded);
                return;
            }
            reason = failure;
        }
    }

    // Set before the move is tried: if it fails, the flag stays and makes Flush try again before
    // it writes. MoveAside clears it on success and uses the stored reason in its log message.
    m_unreadableInPlace = true;
    m_unreadableReason = reason;
    std::string failure;
    if (MoveAside(failure)) return;
    Log::Error("Preferences: " + m_path.string() + " cannot be read (" + reason + ") and cannot be moved aside (" +
               failure + "); starting from defaults and leaving the file untouched");
    // Remembered so that the first save that works also logs the recovery.
    m_lastFailure = failure;
}

// Tries the numbers from 1 upwards and takes the first free name: with .corrupt-1 and .corrupt-2
// present, the file becomes .corrupt-3. Copies kept earlier are not replaced.
bool FilePreferences::MoveAside(std::string& failure) {
    for (int n = 1; n <= 100000; ++n) {
        fs::path aside = m_dir / (std::string(FileName) + CorruptInfix + std::to_string(n));
        int err = RenameNoReplace(m_path, aside);
        // m_path may be a directory, and renaming one onto a directory with contents can report
        // ENOTEMPTY instead of EEXIST.
        if (err == EEXIST || err == ENOTEMPTY) continue;
        if (err == ENOENT) {
            // Gone already (someone else moved it): nothing left to protect.
            m_unreadableInPlace = false;
            return true;
        }
        if (err != 0) {
            failure = "cannot rename it to " + aside.string() + ": " + ErrnoText(err);
            return false;
        }
        std::string syncFailure;
        SyncDirectory(m_dir, syncFailure);  // best effort: the rename has happened either way
        Log::Warning("Preferences: " + m_path.string() + " cannot be read (" + m_unreadableReason + "); kept it as " +
                     aside.string() + " and starting from defaults");
        m_unreadableInPlace = false;
        return true;
    }
    failure = "every name " + m_path.string() + CorruptInfix + "<n> is taken";
    return false;
}

// The order matters: write, sync the file, close, rename, sync the directory. Until the rename,
// the previous file stays untouched, so a failure before it costs only the temporary.
bool FilePreferences::WriteFile(std::string& failure) {
    const std::string text = Serialize(m_entries);
    // O_TRUNC empties a temporary of the same name, should one still be there.
    int fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = "cannot create " + m_tempPath.string() + ": " + ErrnoText(errno);
        return false;
    }
    // Shared clean-up for the failing steps. The error number comes in as an argument because
    // close and unlink may change errno.
    auto abandon = [&](const std::string& what, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(m_tempPath.c_str());
        failure = what + ": " + ErrnoText(err);
        return false;
    };
    if (!WriteAll(fd, text)) return abandon("cannot write " + m_tempPath.string(), errno);
    // Without this sync a power cut after the rename could leave the new name on a file whose
    // contents never reached the disk.
    if (::fsync(fd) != 0) return abandon("cannot sync " + m_tempPath.string(), errno);
    int closed = ::close(fd);
    // Marks the descriptor as gone even if close failed, so abandon does not close the same number
    // a second time.
    fd = -1;
    if (closed != 0) return abandon("cannot close " + m_tempPath.string(), errno);
    // rename replaces the old file in one step, so a reader finds either the old file or the new
    // one.
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        return abandon("cannot rename " + m_tempPath.string() + " to " + m_path.string(), errno);
    }
    // Until the directory is synced the rename may not survive a power cut,
    // so a failure here is a failed write and is tried again.
    return SyncDirectory(m_dir, failure);
}

void FilePreferences::ReportWriteFailure(const std::string& failure) {
    // The same failure can come back at every attempt, so it is logged only when its text changes.
    if (failure == m_lastFailure) return;
    m_lastFailure = failure;
    Log::Error("Preferences: cannot save " + m_path.string() + " (" + failure +
               "); the changes are kept in memory and saving is tried again every frame");
}

// Returns true when memory and file agree, which includes having nothing to write.
bool FilePreferences::Flush() {
    if (!m_dirty) return true;
    std::string failure;
    // This has to come before WriteFile, whose rename would replace the unreadable file and
    // destroy its contents.
    if (m_unreadableInPlace && !MoveAside(failure)) {
        ReportWriteFailure("the unreadable file in its place cannot be moved aside: " + failure);
        return false;
    }
    if (!WriteFile(failure)) {
        ReportWriteFailure(failure);
        return false;
    }
    // Cleared only after the whole write succeeded, so a failed save stays pending for the next
    // call.
    m_dirty = false;
    ++m_writeCount;
    if (!m_lastFailure.empty()) {
        m_lastFailure.clear();
        Log::Info("Preferences: saved " + m_path.string() + " again after the earlier failure");
    }
    return true;
}

// A key that holds a string is not in this map, so it gives the default rather than a converted
// value.
int32_t FilePreferences::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = m_entries.Ints.find(key);
    return it == m_entries.Ints.end() ? defaultValue : it->second;
}

void FilePreferences::SetInt(const std::string& key, int32_t value) {
    // Same rule as MemoryPreferences: one value per key, the last write
    // decides its kind. Writing what is already there changes nothing, so it
    // costs no file write.
    if (m_entries.Strings.erase(key) != 0) m_dirty = true;
    // try_emplace leaves an existing value alone, so the old one is still there to compare with.
    // Setting 5 over 5 does not touch m_dirty; setting 6 over 5 marks it.
    auto [it, inserted] = m_entries.Ints.try_emplace(key, value);
    if (inserted || it->second != value) {
        it->second = value;
        m_dirty = true;
    }
}

std::string FilePreferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = m_entries.Strings.find(key);
    return it == m_entries.Strings.end() ? defaultValue : it->second;
}

void FilePreferences::SetString(const std::string& key, const std::string& value) {
    // The mirror of SetInt: an integer under this key is dropped, and that alone is a change worth
    // saving.
    if (m_entries.Ints.erase(key) != 0) m_dirty = true;
    auto [it, inserted] = m_entries.Strings.try_emplace(key, value);
    if (inserted || it->second != value) {
        it->second = value;
        m_dirty = true;
    }
}

bool FilePreferences::HasKey(const std::string& key) const {
    return m_entries.Ints.count(key) != 0 || m_entries.Strings.count(key) != 0;
}

void FilePreferences::DeleteKey(const std::string& key) {
    // Deleting a key that is not there leaves m_dirty as it was and so causes no write.
    if (m_entries.Ints.erase(key) + m_entries.Strings.erase(key) != 0) m_dirty = true;
}

}  // namespace Engine

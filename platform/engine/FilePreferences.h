#pragma once
// The durable preferences store: the player's entries in
// <data dir>/preferences.json. Sets change memory at once; Flush, which the
// engine calls at the end of every frame, writes the file when something has
// changed since the last successful write, so a frame's changes reach the disk
// together in one write.
//
// A write goes to a temporary file in the same directory, which is fsynced
// and renamed over preferences.json, and then the directory is fsynced. A kill
// at any instant therefore leaves either the previous complete file or the new
// one, never a mix, and the writes of every Flush that has returned true
// survive. A failed write (directory gone or read-only, disk full) is logged
// with the path, Flush returns false and the changes stay in memory to be
// written by the next Flush. The first failure and every change of reason are
// logged as errors, and the recovery as info, so a disk that stays full does
// not fill the log with one line a frame.
//
// On open, temporaries left by a killed writer are removed. A file that cannot
// be read (not JSON, truncated, wrong types, a directory in its place...) is
// renamed to preferences.json.corrupt-<n> (the first free n from 1), never
// deleted; a warning names both paths and the store starts empty, so every
// caller gets its defaults.
//
// File format 1, a JSON object:
//   {
//     "format": 1,
//     "int":    { "<key>": <32-bit signed integer>, ... },
//     "string": { "<key>": "<value>", ... },
//     "int_hex":    { "<hex of key bytes>": <integer>, ... },
//     "string_hex": { "<hex of key bytes>": "<hex of value bytes>", ... }
//   }
// Keys and strings are byte strings. An entry whose key and value are valid
// UTF-8 goes to "int" or "string" in plain JSON (JSON escapes take care of
// quotes, control characters and NUL); an entry with any byte sequence that is
// not valid UTF-8 in its key or value goes to "int_hex" or "string_hex", where
// the key and the string value are written as lower-case hex pairs, one per
// byte. So every byte string round-trips exactly and the file stays valid
// JSON that a person can read. "format" is required; the other members may be
// absent. Anything else (other members, a key given twice, one key both an
// integer and a string, a number outside 32 bits, a newer format) makes the
// file unreadable, because only this store writes it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Preferences.h"

namespace Engine {

class FilePreferences final : public IPreferences {
public:
    static constexpr const char* FileName = "preferences.json";
    static constexpr int FormatVersion = 1;

    // Opens the store in dataDir (which must exist; see DataDirectory). Never
    // throws: problems with the file are logged and the store starts empty.
    explicit FilePreferences(std::filesystem::path dataDir);
    // Writes what is still pending, so a normal shutdown loses nothing.
    ~FilePreferences() override;
    FilePreferences(const FilePreferences&) = delete;
    FilePreferences& operator=(const FilePreferences&) = delete;

    int32_t GetInt(const std::string& key, int32_t defaultValue) const override;
    void SetInt(const std::string& key, int32_t value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    // True when nothing was pending or the write reached the disk; false (and
    // logged) when it did not, in which case the changes are still pending.
    bool Flush() override;

    const std::filesystem::path& FilePath() const { return m_path; }
    const PreferenceEntries& Entries() const { return m_entries; }
    bool HasPendingChanges() const { return m_dirty; }
    // Files written by this store since it was opened (a test hook for
    // checking that writes are coalesced).
    uint64_t WriteCount() const { return m_writeCount; }

    // Reads a preferences file's text into out (cleared first). On failure
    // returns false with a one-line reason in error; out is then unspecified.
    static bool Parse(std::string_view text, PreferenceEntries& out, std::string& error);
    // The file text for entries; Parse(Serialize(e)) gives back e.
    static std::string Serialize(const PreferenceEntries& entries);

private:
    void Load();
    void RemoveStaleTemporaries();
    bool MoveAside(std::string& failure);
    bool WriteFile(std::string& failure);
    void ReportWriteFailure(const std::string& failure);

    std::filesystem::path m_dir;
    std::filesystem::path m_path;
    std::filesystem::path m_tempPath;
    PreferenceEntries m_entries;
    bool m_dirty = false;
    // An unreadable file that could not be renamed out of the way: it must
    // not be replaced until it has been, or the player's old data would go.
    bool m_unreadableInPlace = false;
    std::string m_unreadableReason;
    std::string m_lastFailure;
    uint64_t m_writeCount = 0;
};

}  // namespace Engine

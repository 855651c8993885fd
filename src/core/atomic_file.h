// Replacing a file's whole content so that readers see the old bytes or the new ones,
// never a truncated file: a temporary file in the same folder, flushed, renamed over,
// and the folder flushed so the new name survives a power loss. A file that must keep its
// identity is rewritten in place behind a journal of its new content instead, so that a
// crash half way is finished later rather than leaving the file half old, half new. Every
// whole-file write of the program goes through here, so every one takes only a regular
// file (or a name not yet taken) as its target. The pieces it shares with the rewrite in
// place (its steps, room, folders, the names of temporary files and journals, the journal
// folder) are declared in core/file_writes.h, which this header brings in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_writes.h"
#include "core/result.h"
#include "core/whole_file.h"

namespace ov {

// Why `path` cannot take a whole-file write, found without opening it (a named pipe with
// no reader would hold the open): "Cannot write "{path}": it is {kind}, not a regular
// file" for a named pipe, a device, a socket or a folder, links followed; nullopt when
// the path is absent or a regular file.
std::optional<std::string> write_target_refusal(const std::string& path);

// Creates missing parent folders first. A target that is not a regular file is refused
// at once (write_target_refusal). An existing file keeps its owner and permission bits; a
// link is followed, so the file it points to is replaced. A file with other hard links,
// one whose owner cannot be kept, or one in a folder that takes no new file is rewritten
// in place instead, and then too the old content stays whole until the new content is
// written in full: the room for it is reserved first, so a full disk refuses the write
// with the file left as it was; the new content goes to a journal first (beside the
// target, else in the journal folder), so a crash during the overwrite leaves a journal
// that finishes it; a write that fails puts the old bytes back. Temporary files and
// journals that an earlier, ended process left for the target are dealt with first
// (sweep_stale_temporary_files_of). `watch` sees the steps of a rewrite in place.
Status<> replace_file_atomically(const std::string& path, std::string_view bytes, const InPlaceWatch& watch = {});

// The same for content that a library writes to a file by name: `write` fills the
// temporary file at the path it is given, which is then renamed over `path`.
Status<> replace_file_atomically_by(const std::string& path,
                                    const std::function<Status<>(const std::string& temporary_path)>& write);

// Copies `source` over `dest` the same way (no-op when both name one file). The source is
// read as settle_rewrites_before_reading leaves it; only a regular file is read, and one
// above `max_source_bytes` is refused unread (the bound of every whole-file read unless
// the caller gives none).
Status<> copy_file_atomically(const std::string& source, const std::string& dest,
                              std::optional<std::uint64_t> max_source_bytes = kMaxWholeFileBytes);

// Deals with what the writes whose process has ended (a crash, a kill during a save) left
// in `folder`: removes their temporary files, and for each journal of a rewrite in place
// either finishes the rewrite from it or, when it is incomplete or its file changed since
// (see the rule in atomic_file.cpp), drops it. Answers how many files went; never fails.
std::size_t sweep_stale_temporary_files(const std::filesystem::path& folder);

// The same for one target only: what saves of it left beside it, and its journals in the
// journal folder. Journals are found by the target's name or by the file itself, so a
// file with other names is finished whichever name is opened; journals cut short, which
// name no file, go too.
std::size_t sweep_stale_temporary_files_of(const std::filesystem::path& target);

// What comes before every read of a file that a save of the program may have rewritten in
// place: the rewrites of it (links followed) that ended processes left are settled as
// sweep_stale_temporary_files_of settles them, so that the read finds the file wholly old
// or wholly new. When one cannot be settled, the file is perhaps half old, half new and is
// not to be read: "Cannot read "{path}": a save of it was cut short and could not be
// finished from its journal "{journal}": {why}". Rewrites that a running process is making
// are its own to finish.
Status<> settle_rewrites_before_reading(const std::string& path);

}  // namespace ov

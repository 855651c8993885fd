// The rewrite in place of a file behind a journal of its new content, and the finishing
// of the rewrites that a crash cut short: what core/atomic_file.h does for a file that has
// to keep its identity (other hard links, an owner the program cannot give a new file, a
// folder that takes no new file). For atomic_file.cpp only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/file_writes.h"
#include "core/result.h"

namespace ov {

// Rewrites `target` (named `shown` in messages) in place with the bytes of `source`; the
// old content stays whole until the new content is written in full.
Status<> write_in_place(const std::string& shown, const std::filesystem::path& target, ByteSource& source,
                        const InPlaceWatch& watch);

// Finishes the rewrite that the journal `name` in `folder` kept, or drops the journal. Only
// for journals whose writing process has ended. Answers whether the journal is gone once
// the file is whole (old or new), or fails with why the rewrite could not be settled, the
// journal kept for a later try and the file perhaps half old, half new.
Result<bool> finish_or_drop_journal(const std::filesystem::path& folder, const std::string& name);

// A file's device and inode.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

// Whether a journal that another name's hash marks concerns a file all the same: one that
// names the file (the file has other names), or one cut short, which names nothing and
// only waits to be dropped.
bool journal_concerns(const std::filesystem::path& journal_path, const std::optional<FileIdentity>& file);

}  // namespace ov

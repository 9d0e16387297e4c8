// Where the disk runs: in the working folder, as it always has (the build's run folder);
// or, installed, in the content installed beside its program, with its note data kept
// wherever the user may write.
#pragma once

#include <filesystem>
#include <optional>

// The name of the disk's folders: <prefix>/share/musicdisk, <cache>/musicdisk.
constexpr const char* DISK_FOLDER_NAME = "musicdisk";

// The installed content of a program at `program`: the folder `dataFromBin`/musicdisk,
// relative to the program's folder, when it holds a tracks/ folder. None otherwise (a
// program in the build's run folder has none).
std::optional<std::filesystem::path> FindInstalledContent(const std::filesystem::path& program,
                                                          const std::filesystem::path& dataFromBin);

// The user's cache folder for the disk: $XDG_CACHE_HOME/musicdisk when that is an
// absolute path, else $HOME/.cache/musicdisk. None when neither is known.
std::optional<std::filesystem::path> UserCacheFolder();

// The folder to run installed `content` in: `content` itself when its tracks/ folder
// is writable, so the note data goes beside the songs; otherwise `cache` (when there is
// one; UserCacheFolder), made a run
// folder of links (cache/tracks/<song> to each installed song and MO3 copy, cache/gfx
// to the installed scene), where the disk writes its note data. Note data kept there is
// dropped when its song is no longer the installed one or is newer than it. Throws
// std::runtime_error with a sentence when the cache folder cannot be made or there is none.
std::filesystem::path ChooseRunFolder(const std::filesystem::path& content,
                                      const std::optional<std::filesystem::path>& cache);

// A folder of links to `content`'s songs and scene at `cache`, as ChooseRunFolder makes
// it whatever the permissions (tests).
void LinkRunFolder(const std::filesystem::path& content, const std::filesystem::path& cache);

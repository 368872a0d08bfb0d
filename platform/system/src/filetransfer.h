// Copies, moves, removals and the trash on native paths (internal to quorixsystem; the file
// system turns Urls into these paths). Every operation sets the thread's last file error and,
// when it fails, reports the reason with the path to the error handler.
#pragma once

#include "service.h"

#include <string>

namespace Quorix::System {

// The thread's last FileError (IFileSystem::getLastError).
int32 lastFileError();
void clearFileError();
// Sets the thread's error and reports "<reason> (<path>)" to the error handler; false.
bool failFile(int32 code, const std::string& path);
// The FileError of an errno value: EACCES, EPERM and EROFS are kAccessDenied.
int32 fileErrorOfErrno(int error);
String fileErrorText(int32 code);

// rename(2) that never replaces an existing entry; error is the errno of a failure.
bool renameWithoutReplacing(const std::string& from, const std::string& to, int& error);

// Copies a file, a symbolic link or a whole folder to to, which must not exist: the copy is
// made under a temporary name in to's folder (created exclusively) and renamed to to only when
// complete; on a failure or a cancel (progress answering false) the temporary copy goes again.
bool copyEntryAside(const std::string& from, const std::string& to, IFileTransferProgress* progress);

// Renames from to to (never replacing); across volumes a complete copy is made first and made
// durable, and only then the source removed.
bool moveEntry(const std::string& from, const std::string& to, IFileTransferProgress* progress);

// Removes a file, a link or a folder with everything in it; symbolic links are removed, never
// followed.
bool removeEntryTree(const std::string& path);

// Moves the entry into the user's trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash):
// a .trashinfo file is written exclusively first, then the entry is renamed into files/. An
// entry on another volume than the trash is refused with kOtherVolume and left in place.
bool moveEntryToTrash(const std::string& path);

// The trash folder ("" when neither $XDG_DATA_HOME nor $HOME gives one).
std::string trashFolder();

}  // namespace Quorix::System

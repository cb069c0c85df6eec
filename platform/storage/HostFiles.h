// What the kit needs of this host's files; not for programs.
//
// An entry_ref names its folder by number, and the host can't open a folder by number. So the
// process remembers the path of each folder that it made a reference into, and a flattened message
// carries those paths along.
#pragma once

#include <sys/stat.h>

#include <string_view>

#include "platform/storage/EntryRef.h"

// The status of a host call that returns a negative number and sets errno when it fails.
status_t HostFiles_Status(long result);

// Paths here are absolute. The root is its own folder, and its name is "/".
std::string HostFiles_Join(std::string_view folder, std::string_view name);
std::string HostFiles_Folder(std::string_view path);
std::string HostFiles_Name(std::string_view path);
// Whether `path` is `folder` or lies below it.
bool HostFiles_IsWithin(std::string_view path, std::string_view folder);

// The path of an existing file without links, "." or "..".
status_t HostFiles_Resolve(const std::string& path, std::string* resolved);
// What lstat says of a resolved path; through its folder held open, while a folder cache has it.
status_t HostFiles_LookAt(const std::string& path, struct stat* status);

// HostFiles_LookAt, answered from the last look while a QoFileLooks keeps it.
status_t HostFiles_LookAtKept(const std::string& path, struct stat* status);
// What this process removed or moved is looked at anew.
void HostFiles_FilesChanged();

node_ref HostFiles_NodeRef(const struct stat& status);

// Numbers a folder, and finds it again by that number while it stays where it was.
status_t HostFiles_RememberFolder(const std::string& path, node_ref* folder);
status_t HostFiles_RecallFolder(node_ref folder, std::string* path);
// Keeps the references into a folder good when it has been moved.
void HostFiles_FolderMoved(const std::string& from, const std::string& to);
// The open folder caches forget what they know, after a folder or a link was moved or removed.
void HostFiles_FoldersChanged();

// The host doesn't let a creation time be set, so one that was set is kept as a hidden attribute.
constexpr std::string_view kCreationTimeAttribute = "QOOS:CREATED";

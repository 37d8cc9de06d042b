// Files and folders of the tests: fresh temporary folders, reading and writing
// whole files, their modes and waiting for a file another process makes.
#pragma once

#include <string>
#include <vector>

// A fresh empty folder "STEM-XXXXXX" under $TMPDIR (or /tmp); empty when none
// could be made. The caller removes it (RemoveTree).
std::string MakeTempDir(const std::string& stem);
// Removes a folder with everything in it; nothing when there is none.
void RemoveTree(const std::string& dir);
// The names of the entries of dir, those beginning with "." left out, in the
// order the system lists them.
std::vector<std::string> ListFiles(const std::string& dir);

// The bytes of the file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
// Writes content to path with the given mode; false on failure.
bool WriteTextFile(const std::string& path, const std::string& content, unsigned mode = 0644);

// Whether something is at path (a link counts itself, not what it names).
bool Exists(const std::string& path);
// The permission bits (with set-id and sticky) of what is at path, a link's
// own, not those of what it names; 0 when there is nothing.
unsigned Mode(const std::string& path);
// Polls until something is at path; false when ms milliseconds passed first.
bool WaitForFile(const std::string& path, int ms);

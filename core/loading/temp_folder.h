// The private temporary folder of the run, and starting programs and documents.
#pragma once

#include <string>

// Makes the folder once at start-up, after secure mode is read (base from
// "tempdir.txt" beside the executable outside secure mode, else the
// environment, else /tmp, else the current folder).
// First it removes what killed runs left behind: their run folders under
// those bases, and their partial files in the current folder, the
// executable's folder and the key store's folder.
void CreateTempFolder();
// Deletes the folder with its contents; run once at exit.
void RemoveTempFolder();
// The folder's native path without trailing separator; empty when none.
const std::string& GetTempFolder();
// A name in the temporary folder that no file has yet: "a" + 0..99999 + ext;
// empty when there is no folder.
std::string TempFileName(const std::string& extension);
// Deletes folder's sub-folders and, inside the temporary folder's tree only,
// its files; then the folder itself when empty. Links are never followed.
void DeleteFolderTree(const std::string& folder);

// Opens a document or URL with the desktop's handler; parameters are passed
// as arguments after it. False when nothing could be started.
bool OpenDocument(const std::string& file, const std::string& parameters, const std::string& folder);
// Runs program with the arguments (split like a Windows command line, never
// through a shell) in folder; with wait, keeps window events going until the
// program ends.
bool RunProgram(const std::string& program, const std::string& arguments, const std::string& folder, bool wait);

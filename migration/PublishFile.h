// The few file operations that put a finished file in place: sync a file, rename it over
// another in one step, sync a folder's entries, delete. Failures raise std::system_error with
// the system's error number; deleting a file that is not there is no failure.
#pragma once

#include <string>

namespace fvd {

void SynchroniseFichier(const std::string& path);
void RenommeFichier(const std::string& from, const std::string& to);   // atomic over `to`
void SynchroniseRepertoire(const std::string& folder);
void SupprimeFichier(const std::string& path);

}  // namespace fvd

// Questions about processes by their id: this process's own id, and whether another one still
// runs (to tell a dead run's leftovers from a live run's). A process of another user counts as
// alive; only "no such process" counts as ended.
#pragma once

#include <string>

namespace fvd::platform {

int CurrentProcessId();
bool ProcessAlive(int pid);
// A new private folder (only this user may enter it). Raises EnvError when it cannot be made,
// an existing one included.
void MakePrivateFolder(const std::string& path);

}  // namespace fvd::platform

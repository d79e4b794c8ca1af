#pragma once

#include <QString>

namespace quorvane {

// The program's own temporary folder: "quorvane-<uid>" inside the system temporary
// folder, created with owner-only permissions. The system folder is shared with every
// other program, so the program keeps its temporary files here and empties only this.
// Returns the absolute path; empty when the folder cannot be made private to the user.
QString programTemporaryFolder();

// Removes every entry of the program's temporary folder except hidden ones; a failing
// entry is skipped. Reports nothing.
void removeTemporaryDirectoryContents();

}  // namespace quorvane

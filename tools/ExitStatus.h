// The exit statuses of `fvd`, one meaning each, as its help lists them.
#pragma once

namespace fvd {

constexpr int kOk = 0;        // done
constexpr int kProblems = 1;  // check or repair found inconsistencies
constexpr int kFailed = 2;    // usage error, unreadable dossier, refused or failed statement, lost output
constexpr int kWarnings = 3;  // done, with warnings: a text changed to fit the dossier

}  // namespace fvd

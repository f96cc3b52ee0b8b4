/*
 * Gives each ErrorKind a short lowercase name for messages.
 */
#include "platform/Error.h"

namespace fvd {

const char* ErrorKindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Internal: return "internal";
    case ErrorKind::Corrupt: return "corrupt";
    case ErrorKind::KeyViolation: return "key violation";
    case ErrorKind::Io: return "io";
    case ErrorKind::Locked: return "locked";
    case ErrorKind::Usage: return "usage";
    }
    // Reached only for a value outside the enumerators, which is reported as internal.
    return "internal";
}

}  // namespace fvd

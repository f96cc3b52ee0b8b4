/*
 * Builds the base error's message with the component prefix and keeps the bare text apart for
 * Text().
 */
#include "engine/access/values/DatabaseError.h"

namespace fvd {

EDatabaseError::EDatabaseError(const std::string& componentName, const std::string& text)
    : Error(ErrorKind::Usage, componentName.empty() ? text : componentName + ": " + text), FText(text) {}

}  // namespace fvd

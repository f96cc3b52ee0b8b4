// The dataset layer's own error (the generic database error): a component-level check that
// failed. The message is the component's name, ": " and the text when the component has a
// name, the bare text otherwise. Its kind is Usage: the component was asked something it
// cannot do in its state (no such field, not in edit mode, no active index). Engine failures
// with a native code stay EFVDException.
#pragma once

#include <string>

#include "engine/storage/base/FVDException.h"

namespace fvd {

class EDatabaseError : public Error {
public:
    EDatabaseError(const std::string& componentName, const std::string& text);

    template <typename... Args>
    static EDatabaseError Format(const std::string& componentName, const std::string& format, const Args&... args) {
        std::string text;
        if (!FormatMessage(format, std::vector<FormatArg>{ToFormatArg(args)...}, text)) text = format;
        return EDatabaseError(componentName, text);
    }

    // The text without the component prefix.
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

}  // namespace fvd
